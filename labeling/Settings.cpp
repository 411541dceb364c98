// Loading and saving the main settings file. A save never writes over the
// old file: it goes to a temporary file beside it that replaces the old
// one by a rename only once it is complete and on disk.
#include "Settings.h"

#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <FindDirectory.h>
#include <Message.h>
#include <Path.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const char* const kFolderName = "Tovarra";
const char* const kFileName = "Huemark";

status_t
settings_folder_path(BPath* path)
{
	status_t status = find_directory(B_USER_SETTINGS_DIRECTORY, path, false);
	if (status != B_OK)
		return status;
	return path->Append(kFolderName);
}

}  // namespace

status_t
settings_file_path(BPath* path)
{
	status_t status = settings_folder_path(path);
	if (status != B_OK)
		return status;
	return path->Append(kFileName);
}

status_t
load_settings_file(BMessage* settings)
{
	settings->MakeEmpty();
	settings->what = 0;
	BPath path;
	if (settings_file_path(&path) != B_OK)
		return B_OK;
	BFile file;
	status_t status = file.SetTo(path.Path(), B_READ_ONLY);
	if (status != B_OK)
		return status;
	// Whatever can be unflattened is used; a damaged file is not reported
	// and is replaced whole by the next save.
	settings->Unflatten(&file);
	return B_OK;
}

status_t
save_settings_file(const BMessage& settings)
{
	BPath folder;
	status_t status = settings_folder_path(&folder);
	if (status != B_OK)
		return status;
	BPath parent;
	status = folder.GetParent(&parent);
	if (status != B_OK)
		return status;
	BDirectory settingsDirectory(parent.Path());
	// An existing folder is no obstacle; a real failure shows up below when
	// the temporary file can't be made.
	settingsDirectory.CreateDirectory(kFolderName, nullptr);

	ssize_t size = settings.FlattenedSize();
	if (size <= 0)
		return size < 0 ? (status_t)size : B_ERROR;
	std::vector<char> flat((size_t)size);
	status = settings.Flatten(flat.data(), size);
	if (status != B_OK)
		return status;

	BPath target(folder.Path(), kFileName);
	// One temporary name per process: two instances saving at once do not
	// write into the same file, and each rename installs a whole message.
	std::string temporary = std::string(target.Path()) + ".new-" + std::to_string(getpid());
	BFile file;
	status = file.SetTo(temporary.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
	if (status != B_OK)
		return status;
	status = file.WriteExactly(flat.data(), flat.size());
	if (status == B_OK)
		status = file.Sync();
	file.Unset();
	BEntry temporaryEntry(temporary.c_str());
	if (status == B_OK)
		status = temporaryEntry.Rename(target.Path(), true);
	if (status != B_OK)
		temporaryEntry.Remove();
	return status;
}

bool
settings_do_tint(const BMessage* settings)
{
	bool value;
	if (settings == nullptr || settings->FindBool("DoTint", &value) != B_OK)
		return true;
	return value;
}

bool
settings_do_modify(const BMessage* settings)
{
	bool value;
	if (settings == nullptr || settings->FindBool("DoModify", &value) != B_OK)
		return true;
	return value;
}

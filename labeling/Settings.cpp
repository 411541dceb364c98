// Loading and saving the main settings file. A save follows the platform's
// rule for replacing a file (AtomicFile.h): nothing the user had is lost.
#include "Settings.h"

#include <AtomicFile.h>
#include <DataIO.h>
#include <File.h>
#include <FindDirectory.h>
#include <Message.h>
#include <Path.h>

#include <cstdio>
#include <string>
#include <vector>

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

// A settings file that does not unflatten is kept aside when it is replaced.
bool
unflattens_as_settings(const std::vector<char>& content)
{
	BMessage message;
	BMemoryIO input(content.data(), content.size());
	return message.Unflatten(&input) == B_OK;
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
	// here, and the next save keeps it as "Huemark.damaged".
	settings->Unflatten(&file);
	return B_OK;
}

status_t
save_settings_file(const BMessage& settings)
{
	BPath target;
	status_t status = settings_file_path(&target);
	if (status != B_OK)
		return status;
	ssize_t size = settings.FlattenedSize();
	if (size <= 0)
		return size < 0 ? (status_t)size : B_ERROR;
	std::vector<char> flat((size_t)size);
	status = settings.Flatten(flat.data(), size);
	if (status != B_OK)
		return status;
	platform::AtomicReplaceResult result;
	status = platform::replace_file_atomically(target.Path(), flat.data(), flat.size(),
		unflattens_as_settings, &result);
	std::string note = platform::atomic_replace_note(result, status);
	if (!note.empty()) {
		printf("Settings: %s\n", note.c_str());
		fflush(stdout);
	}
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

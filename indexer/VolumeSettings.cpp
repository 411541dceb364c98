// Loading and saving the indexer's settings. The save never truncates the
// old file in place: a full disk or a crash halfway through would otherwise
// leave an empty or torn message behind.
#include "VolumeSettings.h"

#include <string>

#include <unistd.h>

#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <FindDirectory.h>
#include <Message.h>
#include <Path.h>

namespace {

const char* kFolderName = "Tovarra";
const char* kFileName = "Huemark-Volumes";

}  // namespace

status_t volume_settings_path(BPath* path)
{
	status_t status = find_directory(B_USER_SETTINGS_DIRECTORY, path);
	if (status != B_OK)
		return status;
	status = path->Append(kFolderName);
	if (status != B_OK)
		return status;
	return path->Append(kFileName);
}

status_t load_volume_settings(BMessage* settings)
{
	settings->MakeEmpty();
	BPath path;
	status_t status = volume_settings_path(&path);
	if (status != B_OK)
		return status;
	BFile file;
	status = file.SetTo(path.Path(), B_READ_ONLY);
	if (status != B_OK)
		return status;
	if (settings->Unflatten(&file) != B_OK)
		settings->MakeEmpty();
	return B_OK;
}

status_t save_volume_settings(const BMessage& settings)
{
	BPath folder;
	status_t status = find_directory(B_USER_SETTINGS_DIRECTORY, &folder);
	if (status != B_OK)
		return status;
	BDirectory settingsDir(folder.Path());
	// An existing folder is fine; a real failure shows when the file is
	// opened below.
	settingsDir.CreateDirectory(kFolderName, NULL);

	BPath target(folder.Path());
	status = target.Append(kFolderName);
	if (status == B_OK)
		status = target.Append(kFileName);
	if (status != B_OK)
		return status;

	// A name of this process's own, so two instances saving at once each
	// install a whole message.
	std::string temporary = std::string(target.Path()) + ".tmp-" + std::to_string(getpid());
	BFile file;
	status = file.SetTo(temporary.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
	if (status == B_OK)
		status = settings.Flatten(&file);
	if (status == B_OK)
		status = file.Sync();
	file.Unset();

	BEntry entry(temporary.c_str());
	if (status == B_OK)
		status = entry.Rename(target.Path(), true);
	if (status != B_OK)
		entry.Remove();
	return status;
}

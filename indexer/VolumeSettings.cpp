// Loading and saving the indexer's settings. The save follows the platform's
// rule for replacing a file (AtomicFile.h), as the main program's does.
#include "VolumeSettings.h"

#include <cstdio>
#include <string>
#include <vector>

#include <AtomicFile.h>
#include <DataIO.h>
#include <File.h>
#include <FindDirectory.h>
#include <Message.h>
#include <Path.h>

namespace {

const char* kFolderName = "Tovarra";
const char* kFileName = "Huemark-Volumes";

// A file that does not unflatten is kept aside when it is replaced.
bool unflattens_as_message(const std::vector<char>& content)
{
	BMessage message;
	BMemoryIO input(content.data(), content.size());
	return message.Unflatten(&input) == B_OK;
}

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
	BPath target;
	status_t status = volume_settings_path(&target);
	if (status != B_OK)
		return status;
	BMallocIO flat;
	status = settings.Flatten(&flat);
	if (status != B_OK)
		return status;
	platform::AtomicReplaceResult result;
	status = platform::replace_file_atomically(target.Path(), flat.Buffer(), flat.BufferLength(),
		unflattens_as_message, &result);
	std::string note = platform::atomic_replace_note(result, status);
	if (!note.empty()) {
		printf("Settings: %s\n", note.c_str());
		fflush(stdout);
	}
	return status;
}

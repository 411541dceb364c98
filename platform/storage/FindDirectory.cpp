#include "FindDirectory.h"

#include <cstdlib>
#include <string>

#include <XdgDirectories.h>

#include <Directory.h>
#include <Path.h>


status_t find_directory(directory_which which, BPath* path, bool create, BVolume*)
{
	if (path == nullptr)
		return B_BAD_VALUE;
	std::string directory;
	bool known;
	switch (which) {
		case B_USER_DIRECTORY:
			known = platform::xdg_directory(platform::XdgDirectory::kHome, &directory) == B_OK;
			break;
		case B_USER_SETTINGS_DIRECTORY:
		case B_USER_CONFIG_DIRECTORY:
			known = platform::xdg_directory(platform::XdgDirectory::kConfig, &directory) == B_OK;
			break;
		case B_USER_DATA_DIRECTORY:
			known = platform::xdg_directory(platform::XdgDirectory::kData, &directory) == B_OK;
			break;
		case B_USER_CACHE_DIRECTORY:
			known = platform::xdg_directory(platform::XdgDirectory::kCache, &directory) == B_OK;
			break;
		case B_SYSTEM_TEMP_DIRECTORY: {
			const char* temp = getenv("TMPDIR");
			directory = temp != nullptr && temp[0] == '/' ? temp : "/tmp";
			known = true;
			break;
		}
		default:
			return B_BAD_VALUE;
	}
	if (!known)
		return B_ENTRY_NOT_FOUND;
	if (create) {
		status_t status = create_directory(directory.c_str(), 0700);
		if (status != B_OK)
			return status;
	}
	return path->SetTo(directory.c_str());
}

#include "FindDirectory.h"

#include <cstdlib>
#include <string>

#include <Directory.h>
#include <Path.h>

namespace {

// The XDG rules: a variable counts only when it holds an absolute path;
// otherwise the default under HOME, which must itself be absolute. There is
// deliberately no fallback to the password database: a process without a
// HOME (a test's sandbox, a stripped environment) gets an error rather
// than somebody's real settings.
bool xdg_directory(const char* variable, const char* underHome, std::string* result)
{
	if (variable != nullptr) {
		const char* value = getenv(variable);
		if (value != nullptr && value[0] == '/') {
			*result = value;
			return true;
		}
	}
	const char* home = getenv("HOME");
	if (home == nullptr || home[0] != '/')
		return false;
	*result = home;
	if (underHome != nullptr && underHome[0] != '\0')
		*result += std::string("/") + underHome;
	return true;
}

}  // namespace

status_t find_directory(directory_which which, BPath* path, bool create, BVolume*)
{
	if (path == nullptr)
		return B_BAD_VALUE;
	std::string directory;
	bool known;
	switch (which) {
		case B_USER_DIRECTORY:
			known = xdg_directory(nullptr, nullptr, &directory);
			break;
		case B_USER_SETTINGS_DIRECTORY:
		case B_USER_CONFIG_DIRECTORY:
			known = xdg_directory("XDG_CONFIG_HOME", ".config", &directory);
			break;
		case B_USER_DATA_DIRECTORY:
			known = xdg_directory("XDG_DATA_HOME", ".local/share", &directory);
			break;
		case B_USER_CACHE_DIRECTORY:
			known = xdg_directory("XDG_CACHE_HOME", ".cache", &directory);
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

// The XDG base directories and folder creation; see XdgDirectories.h.
#include "XdgDirectories.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include <Errors.h>

namespace platform {

namespace {

struct Rule {
	XdgDirectory which;
	const char* variable;
	const char* underHome;
};

constexpr Rule kRules[] = {
	{XdgDirectory::kHome, nullptr, ""},
	{XdgDirectory::kConfig, "XDG_CONFIG_HOME", ".config"},
	{XdgDirectory::kData, "XDG_DATA_HOME", ".local/share"},
	{XdgDirectory::kState, "XDG_STATE_HOME", ".local/state"},
	{XdgDirectory::kCache, "XDG_CACHE_HOME", ".cache"},
	{XdgDirectory::kRuntime, "XDG_RUNTIME_DIR", nullptr},
};

bool is_absolute(const char* value)
{
	return value != nullptr && value[0] == '/';
}

}  // namespace

status_t xdg_directory(XdgDirectory which, std::string* path)
{
	if (path == nullptr)
		return B_BAD_VALUE;
	for (const Rule& rule : kRules) {
		if (rule.which != which)
			continue;
		if (rule.variable != nullptr) {
			const char* value = getenv(rule.variable);
			if (is_absolute(value)) {
				*path = value;
				return B_OK;
			}
		}
		if (rule.underHome == nullptr)
			return B_ENTRY_NOT_FOUND;
		const char* home = getenv("HOME");
		if (!is_absolute(home))
			return B_ENTRY_NOT_FOUND;
		std::string base = home;
		while (base.size() > 1 && base.back() == '/')
			base.pop_back();
		if (rule.underHome[0] != '\0')
			base += std::string(base == "/" ? "" : "/") + rule.underHome;
		*path = base;
		return B_OK;
	}
	return B_BAD_VALUE;
}

std::vector<std::string> xdg_data_dirs()
{
	const char* value = getenv("XDG_DATA_DIRS");
	std::string list = value != nullptr && value[0] != '\0' ? value : "/usr/local/share:/usr/share";
	std::vector<std::string> directories;
	size_t start = 0;
	while (start <= list.size()) {
		size_t colon = list.find(':', start);
		if (colon == std::string::npos)
			colon = list.size();
		std::string directory = list.substr(start, colon - start);
		if (is_absolute(directory.c_str()))
			directories.push_back(directory);
		start = colon + 1;
	}
	return directories;
}

status_t create_directory_chain(const std::string& path, mode_t mode)
{
	if (!is_absolute(path.c_str()))
		return B_BAD_VALUE;
	size_t at = 1;
	for (;;) {
		size_t slash = path.find('/', at);
		std::string partial = path.substr(0, slash);
		// "a//b" and a trailing slash give empty components: nothing to make.
		if (slash != at && mkdir(partial.c_str(), mode) != 0) {
			status_t status = status_from_errno(errno);
			if (status != B_FILE_EXISTS)
				return status;
			struct stat st;
			if (stat(partial.c_str(), &st) != 0)
				return status_from_errno(errno);
			if (!S_ISDIR(st.st_mode))
				return B_NOT_A_DIRECTORY;
		}
		if (slash == std::string::npos)
			return B_OK;
		at = slash + 1;
	}
}

}  // namespace platform

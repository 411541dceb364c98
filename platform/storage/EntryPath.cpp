#include "EntryPath.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

status_t current_directory(std::string* result)
{
	char buffer[PATH_MAX];
	if (getcwd(buffer, sizeof(buffer)) == nullptr)
		return status_from_errno(errno);
	*result = buffer;
	return B_OK;
}

status_t canonical(const std::string& path, std::string* result)
{
	char* resolved = realpath(path.c_str(), nullptr);
	if (resolved == nullptr)
		return status_from_errno(errno);
	*result = resolved;
	free(resolved);
	return B_OK;
}

}  // namespace

std::string clean_path(const std::string& path)
{
	std::string absolute = path;
	if (absolute.empty() || absolute[0] != '/') {
		std::string cwd;
		if (current_directory(&cwd) != B_OK)
			cwd = "/";
		absolute = cwd + "/" + absolute;
	}
	std::vector<std::string> parts;
	size_t start = 0;
	while (start < absolute.size()) {
		size_t slash = absolute.find('/', start);
		if (slash == std::string::npos)
			slash = absolute.size();
		std::string part = absolute.substr(start, slash - start);
		start = slash + 1;
		if (part.empty() || part == ".")
			continue;
		if (part == "..") {
			if (!parts.empty())
				parts.pop_back();
			continue;
		}
		parts.push_back(part);
	}
	std::string result;
	for (const std::string& part : parts)
		result += "/" + part;
	return result.empty() ? "/" : result;
}

status_t entry_path(const char* path, bool traverse, std::string* result)
{
	if (path == nullptr || path[0] == '\0')
		return B_BAD_VALUE;
	if (strlen(path) >= PATH_MAX)
		return B_NAME_TOO_LONG;
	std::string absolute = path;
	if (absolute[0] != '/') {
		std::string cwd;
		status_t status = current_directory(&cwd);
		if (status != B_OK)
			return status;
		absolute = cwd + "/" + absolute;
	}
	if (traverse)
		return canonical(absolute, result);

	// ".." must be taken after the links before it are resolved, as the
	// kernel would, so only the leaf is split off as text.
	while (absolute.size() > 1 && absolute.back() == '/')
		absolute.pop_back();
	size_t slash = absolute.rfind('/');
	std::string parent = slash == 0 ? "/" : absolute.substr(0, slash);
	std::string leaf = absolute.substr(slash + 1);
	if (leaf.empty() || leaf == "." || leaf == "..")
		return canonical(absolute, result);
	std::string canonicalParent;
	status_t status = canonical(parent, &canonicalParent);
	if (status != B_OK)
		return status;
	struct stat st;
	if (stat(canonicalParent.c_str(), &st) != 0)
		return status_from_errno(errno);
	if (!S_ISDIR(st.st_mode))
		return B_NOT_A_DIRECTORY;
	*result = canonicalParent == "/" ? "/" + leaf : canonicalParent + "/" + leaf;
	return B_OK;
}

status_t ref_path(const entry_ref* ref, std::string* result)
{
	if (ref == nullptr || ref->name == nullptr || ref->name[0] == '\0')
		return B_BAD_VALUE;
	// A name is one leaf: anything that could climb out of the directory
	// would let a ref reach a file it was never made for.
	if (strchr(ref->name, '/') != nullptr || strcmp(ref->name, "..") == 0)
		return B_BAD_VALUE;
	const char* directory = ref->directory_path();
	if (directory == nullptr || directory[0] != '/')
		return B_ENTRY_NOT_FOUND;
	struct stat st;
	if (stat(directory, &st) != 0)
		return B_ENTRY_NOT_FOUND;
	if (!S_ISDIR(st.st_mode) || device_id_from_linux(st.st_dev) != ref->device
		|| static_cast<int64>(st.st_ino) != ref->directory)
		return B_ENTRY_NOT_FOUND;
	std::string dir = directory;
	if (strcmp(ref->name, ".") == 0) {
		*result = dir;
		return B_OK;
	}
	*result = dir == "/" ? "/" + std::string(ref->name) : dir + "/" + ref->name;
	return B_OK;
}

status_t ref_for_entry_path(const std::string& path, entry_ref* ref)
{
	std::string parent;
	std::string leaf;
	if (path == "/") {
		parent = "/";
		leaf = ".";
	} else {
		size_t slash = path.rfind('/');
		parent = slash == 0 ? "/" : path.substr(0, slash);
		leaf = path.substr(slash + 1);
	}
	struct stat st;
	if (stat(parent.c_str(), &st) != 0)
		return status_from_errno(errno);
	entry_ref made(device_id_from_linux(st.st_dev), static_cast<int64>(st.st_ino), leaf.c_str());
	status_t status = made.set_directory_path(parent.c_str());
	if (status != B_OK)
		return status;
	if (made.name == nullptr)
		return B_NO_MEMORY;
	*ref = made;
	return B_OK;
}

}  // namespace platform

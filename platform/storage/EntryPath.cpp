#include "EntryPath.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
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

// Directories realpath() found canonical, with the device and inode they had
// then. Resolving a path by realpath() costs one readlink per component on
// every call; a path whose parent is known canonical and still leads to the
// same directory needs only a stat of the parent and an lstat of the leaf.
// The one case the check can't see is a directory moved and a link put in
// its old place pointing to it: the old path then still leads to the same
// directory and is kept, which names the same files. Per thread, so no lock.
class CanonicalDirectories {
public:
	bool Contains(const std::string& path, const struct stat& st) const
	{
		auto found = fKnown.find(path);
		return found != fKnown.end() && found->second.device == st.st_dev
			&& found->second.inode == st.st_ino;
	}
	bool ContainsPath(const std::string& path) const { return fKnown.count(path) != 0; }
	void Add(const std::string& path, const struct stat& st)
	{
		// A bounded table: a walk over many folders only starts it afresh.
		if (fKnown.size() >= kMaxEntries)
			fKnown.clear();
		fKnown[path] = Identity{st.st_dev, st.st_ino};
	}

private:
	struct Identity {
		dev_t device;
		ino_t inode;
	};
	static constexpr size_t kMaxEntries = 512;
	std::unordered_map<std::string, Identity> fKnown;
};

CanonicalDirectories& known_directories()
{
	thread_local CanonicalDirectories directories;
	return directories;
}

// Whether `path` is absolute and free of empty, "." and ".." components and
// of a trailing slash, so that its parent can be split off as text.
bool lexically_clean(const std::string& path)
{
	if (path.size() < 2 || path[0] != '/' || path.back() == '/')
		return false;
	size_t start = 1;
	while (start <= path.size()) {
		size_t slash = path.find('/', start);
		if (slash == std::string::npos)
			slash = path.size();
		size_t length = slash - start;
		if (length == 0 || (length == 1 && path[start] == '.')
			|| (length == 2 && path[start] == '.' && path[start + 1] == '.'))
			return false;
		start = slash + 1;
	}
	return true;
}

// The canonical form of the directory `path`, which stat() gave as
// `st` (links followed).
status_t canonical_directory(const std::string& path, const struct stat& st,
	std::string* result)
{
	if (!S_ISDIR(st.st_mode))
		return B_NOT_A_DIRECTORY;
	CanonicalDirectories& known = known_directories();
	if (known.Contains(path, st)) {
		*result = path;
		return B_OK;
	}
	status_t status = canonical(path, result);
	if (status != B_OK)
		return status;
	known.Add(*result, st);
	return B_OK;
}

// The entry `leaf` of the canonical directory `directory`, as entry_path()
// describes it. `leafStat`, when given, receives the result's lstat().
status_t leaf_in_canonical(const std::string& directory, const char* leaf, bool traverse,
	std::string* result, struct stat* leafStat)
{
	status_t status;
	std::string path = join_path(directory, leaf);
	struct stat st;
	if (traverse || leafStat != nullptr) {
		if (lstat(path.c_str(), &st) != 0) {
			// Followed, or asked for with its stat, the entry must exist.
			return status_from_errno(errno);
		}
		if (traverse && S_ISLNK(st.st_mode)) {
			status = canonical(path, result);
			if (status == B_OK && leafStat != nullptr && lstat(result->c_str(), leafStat) != 0)
				return status_from_errno(errno);
			return status;
		}
		if (leafStat != nullptr)
			*leafStat = st;
	}
	*result = std::move(path);
	return B_OK;
}

// The entry `leaf` of the directory `parent` (stat()ed as `parentStat`),
// as entry_path() describes it; `canonicalParent`, when given, receives
// the parent's canonical path once it is known.
status_t entry_in_directory(const std::string& parent, const struct stat& parentStat,
	const char* leaf, bool traverse, std::string* result, struct stat* leafStat,
	std::string* canonicalParent = nullptr)
{
	std::string directory;
	status_t status = canonical_directory(parent, parentStat, &directory);
	if (status != B_OK)
		return status;
	if (canonicalParent != nullptr)
		*canonicalParent = directory;
	return leaf_in_canonical(directory, leaf, traverse, result, leafStat);
}

}  // namespace

std::string parent_path(const std::string& path)
{
	size_t slash = path.find_last_of('/');
	if (slash == std::string::npos)
		return std::string();
	return slash == 0 ? "/" : path.substr(0, slash);
}

std::string leaf_name(const std::string& path)
{
	return path.substr(path.find_last_of('/') + 1);
}

std::string join_path(const std::string& directory, const std::string& leaf)
{
	return directory == "/" ? "/" + leaf : directory + "/" + leaf;
}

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
	return entry_path(path, traverse, result, nullptr);
}

status_t entry_path(const char* path, bool traverse, std::string* result,
	struct stat* leafStat)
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
	status_t status;
	if (lexically_clean(absolute)) {
		std::string parent = parent_path(absolute);
		struct stat parentStat;
		if (stat(parent.c_str(), &parentStat) != 0)
			return status_from_errno(errno);
		return entry_in_directory(parent, parentStat, leaf_name(absolute).c_str(), traverse,
			result, leafStat);
	}
	if (traverse) {
		status = canonical(absolute, result);
	} else {
		// ".." must be taken after the links before it are resolved, as the
		// kernel would, so only the leaf is split off as text.
		while (absolute.size() > 1 && absolute.back() == '/')
			absolute.pop_back();
		std::string parent = parent_path(absolute);
		std::string leaf = leaf_name(absolute);
		if (leaf.empty() || leaf == "." || leaf == "..") {
			status = canonical(absolute, result);
		} else {
			struct stat parentStat;
			if (stat(parent.c_str(), &parentStat) != 0)
				return status_from_errno(errno);
			return entry_in_directory(parent, parentStat, leaf.c_str(), false, result,
				leafStat);
		}
	}
	if (status == B_OK && leafStat != nullptr && lstat(result->c_str(), leafStat) != 0)
		return status_from_errno(errno);
	return status;
}

namespace {

// A name is one leaf: anything that could climb out of the directory
// would let a ref reach a file it was never made for.
status_t check_ref_name(const entry_ref* ref)
{
	if (ref == nullptr || ref->name == nullptr || ref->name[0] == '\0')
		return B_BAD_VALUE;
	if (strchr(ref->name, '/') != nullptr || strcmp(ref->name, "..") == 0)
		return B_BAD_VALUE;
	return B_OK;
}

// The checks of ref_path(); `directoryStat` receives the directory's stat.
status_t check_ref(const entry_ref* ref, struct stat* directoryStat)
{
	status_t status = check_ref_name(ref);
	if (status != B_OK)
		return status;
	const char* directory = ref->directory_path();
	if (directory == nullptr || directory[0] != '/')
		return B_ENTRY_NOT_FOUND;
	if (stat(directory, directoryStat) != 0)
		return B_ENTRY_NOT_FOUND;
	if (!S_ISDIR(directoryStat->st_mode)
		|| device_id_from_linux(directoryStat->st_dev) != ref->device
		|| static_cast<int64>(directoryStat->st_ino) != ref->directory)
		return B_ENTRY_NOT_FOUND;
	return B_OK;
}

}  // namespace

status_t ref_path(const entry_ref* ref, std::string* result)
{
	struct stat st;
	status_t status = check_ref(ref, &st);
	if (status != B_OK)
		return status;
	std::string dir = ref->directory_path();
	if (strcmp(ref->name, ".") == 0) {
		*result = dir;
		return B_OK;
	}
	*result = join_path(dir, ref->name);
	return B_OK;
}

namespace {

// A ref that names the inode its entry had when it was made (a query's
// results do) reaches the file it was made for when its path still leads
// to that very node, whatever became of the directory since; the directory
// check is then not needed. The directory must be one this thread already
// resolved as canonical, so the path given back is canonical too. Anything
// else, a link to follow included, goes the long way.
bool hinted_entry_path(const entry_ref* ref, bool traverse, std::string* result,
	struct stat* leafStat)
{
	const char* directory = ref->directory_path();
	if (ref->node_hint() == 0 || directory == nullptr || strcmp(ref->name, ".") == 0
		|| !known_directories().ContainsPath(directory))
		return false;
	std::string path = join_path(directory, ref->name);
	struct stat st;
	if (lstat(path.c_str(), &st) != 0 || static_cast<int64>(st.st_ino) != ref->node_hint()
		|| device_id_from_linux(st.st_dev) != ref->device || (traverse && S_ISLNK(st.st_mode)))
		return false;
	if (leafStat != nullptr)
		*leafStat = st;
	*result = std::move(path);
	return true;
}

}  // namespace

status_t ref_entry_path(const entry_ref* ref, bool traverse, std::string* result,
	struct stat* leafStat)
{
	if (check_ref_name(ref) == B_OK && hinted_entry_path(ref, traverse, result, leafStat))
		return B_OK;
	struct stat directoryStat;
	status_t status = check_ref(ref, &directoryStat);
	if (status != B_OK)
		return status;
	if (strcmp(ref->name, ".") != 0) {
		return entry_in_directory(ref->directory_path(), directoryStat, ref->name, traverse,
			result, leafStat);
	}
	status = canonical_directory(ref->directory_path(), directoryStat, result);
	if (status == B_OK && leafStat != nullptr && lstat(result->c_str(), leafStat) != 0)
		return status_from_errno(errno);
	return status;
}

status_t ref_entry_path(const entry_ref* ref, bool traverse, std::string* result,
	struct stat* leafStat, BRefFolderCheck* folder)
{
	if (folder == nullptr || check_ref_name(ref) != B_OK || strcmp(ref->name, ".") == 0)
		return ref_entry_path(ref, traverse, result, leafStat);
	if (folder->Covers(ref)) {
		if (leaf_in_canonical(folder->Folder(), ref->name, traverse, result, leafStat) == B_OK)
			return B_OK;
		// The folder may have gone or changed: the full check tells, with
		// the status it always gave.
		folder->Forget();
	}
	if (hinted_entry_path(ref, traverse, result, leafStat))
		return B_OK;
	struct stat directoryStat;
	status_t status = check_ref(ref, &directoryStat);
	if (status != B_OK)
		return status;
	std::string canonicalParent;
	status = entry_in_directory(ref->directory_path(), directoryStat, ref->name, traverse, result,
		leafStat, &canonicalParent);
	if (!canonicalParent.empty())
		folder->Remember(ref, canonicalParent);
	return status;
}

status_t ref_for_entry_path(const std::string& path, entry_ref* ref)
{
	std::string parent;
	std::string leaf;
	if (path == "/") {
		parent = "/";
		leaf = ".";
	} else {
		parent = parent_path(path);
		leaf = leaf_name(path);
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

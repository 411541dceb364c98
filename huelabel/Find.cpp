// Searching one root: the label index queried and its results kept to the
// root's subtree, or the subtree walked on its own volume.
#include "Find.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <Entry.h>
#include <EntryRef.h>
#include <Errors.h>
#include <FsInfo.h>
#include <Path.h>
#include <Query.h>
#include <Volume.h>
#include <VolumeRoster.h>

#include "AddLabel.h"
#include "FileLabel.h"

namespace {

bool is_under(const std::string& path, const std::string& root)
{
	if (root == "/")
		return path.size() > 1 && path[0] == '/';
	return path.size() > root.size() && path.compare(0, root.size(), root) == 0
		&& path[root.size()] == '/';
}

bool label_index_on(int32 device)
{
	index_info info;
	return fs_stat_index(device, LABEL_ATTR, &info) == B_OK;
}

SearchRoot make_root(const std::string& shown, const std::string& real, int32 device)
{
	SearchRoot root;
	root.shown = shown;
	root.real = real;
	root.device = device;
	root.indexed = label_index_on(device);
	return root;
}

// Every volume that takes attributes, by mount point.
std::vector<std::pair<std::string, int32>> attribute_volumes()
{
	std::vector<std::pair<std::string, int32>> volumes;
	BVolumeRoster roster;
	BVolume volume;
	while (roster.GetNextVolume(&volume) == B_OK) {
		if (volume.KnowsAttr() && volume.MountPoint() != NULL)
			volumes.push_back({volume.MountPoint(), volume.Device()});
	}
	return volumes;
}

// Depth-first walk of one volume below `directory` (an open descriptor),
// never entering another device's directory.
void walk(int directory, const std::string& realPath, const SearchRoot& root,
	const LabelFilter& filter,
	const std::function<void(const std::string&, const std::string&)>& found)
{
	DIR* listing = fdopendir(directory);
	if (listing == NULL) {
		close(directory);
		return;
	}
	while (dirent* item = readdir(listing)) {
		if (strcmp(item->d_name, ".") == 0 || strcmp(item->d_name, "..") == 0)
			continue;
		std::string child = realPath == "/" ? "/" + std::string(item->d_name)
			: realPath + "/" + item->d_name;
		struct stat st;
		if (fstatat(dirfd(listing), item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
			continue;
		// A link is not followed: its target is found where it lives.
		if (S_ISLNK(st.st_mode))
			continue;
		if (device_id_from_linux(st.st_dev) != root.device)
			continue;
		std::string label;
		bool labelled = false;
		if (read_file_label(child.c_str(), &label, &labelled) == B_OK && labelled
			&& filter.Matches(label))
			found(shown_path(root, child), label);
		if (S_ISDIR(st.st_mode)) {
			int sub = openat(dirfd(listing), item->d_name,
				O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
			if (sub >= 0)
				walk(sub, child, root, filter, found);
		}
	}
	closedir(listing);
}

}  // namespace

std::string label_predicate(const LabelFilter& filter)
{
	if (filter.any)
		return "'META:label'='*'";
	// Quoted, with every character the query language treats specially
	// escaped, so any name is compared as it is.
	std::string predicate = "'META:label'=='";
	for (char c : filter.label) {
		if (c == '\'' || c == '\\' || c == '*' || c == '?' || c == '[' || c == ']')
			predicate += '\\';
		predicate += c;
	}
	return predicate + "'";
}

std::string shown_path(const SearchRoot& root, const std::string& real)
{
	if (real == root.real)
		return root.shown;
	std::string rest = real.substr(root.real == "/" ? 0 : root.real.size());
	if (!root.shown.empty() && root.shown.back() == '/')
		rest.erase(0, 1);
	return root.shown + rest;
}

bool search_roots(const std::vector<std::string>& paths, std::vector<SearchRoot>* roots,
	std::string* error)
{
	std::vector<std::pair<std::string, int32>> volumes = attribute_volumes();
	if (paths.empty()) {
		for (const auto& [mountPoint, device] : volumes)
			roots->push_back(make_root(mountPoint, mountPoint, device));
		return true;
	}
	for (const std::string& path : paths) {
		char resolved[PATH_MAX];
		struct stat st;
		if (realpath(path.c_str(), resolved) == NULL || stat(resolved, &st) != 0) {
			*error = path + ": " + status_text(status_from_errno(errno));
			return false;
		}
		int32 device = device_id_from_linux(st.st_dev);
		SearchRoot top = make_root(path, resolved, device);
		roots->push_back(top);
		// Volumes mounted below the path are searched from their own roots.
		for (const auto& [mountPoint, volumeDevice] : volumes) {
			if (volumeDevice != device && is_under(mountPoint, resolved)) {
				SearchRoot below = make_root(mountPoint, mountPoint, volumeDevice);
				below.shown = shown_path(top, mountPoint);
				roots->push_back(below);
			}
		}
	}
	return true;
}

status_t search_root(const SearchRoot& root, const LabelFilter& filter,
	const std::function<void(const std::string&, const std::string&)>& found)
{
	if (root.indexed) {
		BVolume volume(root.device);
		BQuery query;
		query.SetVolume(&volume);
		query.SetPredicate(label_predicate(filter).c_str());
		status_t status = query.Fetch();
		if (status != B_OK)
			return status;
		entry_ref ref;
		while (query.GetNextRef(&ref) == B_OK) {
			BPath path(&ref);
			if (path.InitCheck() != B_OK)
				continue;
			std::string real = path.Path();
			if (real != root.real && !is_under(real, root.real))
				continue;
			std::string label;
			bool labelled = false;
			if (read_file_label(real.c_str(), &label, &labelled) == B_OK && labelled
				&& filter.Matches(label))
				found(shown_path(root, real), label);
		}
		return B_OK;
	}

	std::string label;
	bool labelled = false;
	struct stat st;
	if (lstat(root.real.c_str(), &st) != 0)
		return status_from_errno(errno);
	if (read_file_label(root.real.c_str(), &label, &labelled) == B_OK && labelled
		&& filter.Matches(label))
		found(root.shown, label);
	if (S_ISDIR(st.st_mode)) {
		int directory = open(root.real.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
		if (directory < 0)
			return status_from_errno(errno);
		walk(directory, root.real, root, filter, found);
	}
	return B_OK;
}

// The inotify watches of IndexCounter: one per directory, mapped both ways
// between watch descriptors and paths, and the events read back by path.
#include "DirectoryWatch.h"

#include <cerrno>
#include <cstring>

#include <sys/inotify.h>
#include <unistd.h>

#include <Errors.h>

namespace platform {

namespace {

// What may change which entries of a directory carry an attribute. Not
// IN_MODIFY: a file's contents are no attribute. The watch never follows a
// link and names only directories.
constexpr uint32 kMask = IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO
	| IN_DELETE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

bool is_below(const std::string& path, const std::string& top)
{
	return path == top
		|| (path.size() > top.size() && path.compare(0, top.size(), top) == 0
			&& (top == "/" || path[top.size()] == '/'));
}

}  // namespace

DirectoryWatch::DirectoryWatch() = default;

DirectoryWatch::~DirectoryWatch() = default;

status_t DirectoryWatch::Init()
{
	int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
	if (fd < 0)
		return status_from_errno(errno);
	fFd.Reset(fd);
	return B_OK;
}

void DirectoryWatch::Close()
{
	fFd.Reset();
	fWatches.clear();
	fPaths.clear();
}

status_t DirectoryWatch::Add(const std::string& path, int64 inode)
{
	int wd = inotify_add_watch(fFd.Get(), path.c_str(), kMask);
	if (wd < 0)
		return errno == ENOSPC ? B_NO_MEMORY : status_from_errno(errno);
	auto known = fWatches.find(wd);
	if (known != fWatches.end()) {
		auto byPath = fPaths.find(known->second.path);
		if (byPath != fPaths.end() && byPath->second == wd)
			fPaths.erase(byPath);
	}
	fWatches[wd] = Watched{path, inode};
	fPaths[path] = wd;
	return B_OK;
}

bool DirectoryWatch::IsWatched(const std::string& path) const
{
	return fPaths.find(path) != fPaths.end();
}

void DirectoryWatch::ForgetBelow(const std::string& path)
{
	// The kernel's watches stay (they follow the inode); a directory that
	// turns up elsewhere is added again under its new path, and one that
	// was removed ends with IN_IGNORED.
	auto it = fPaths.lower_bound(path);
	while (it != fPaths.end() && it->first.compare(0, path.size(), path) == 0) {
		if (is_below(it->first, path)) {
			fWatches.erase(it->second);
			it = fPaths.erase(it);
		} else {
			++it;
		}
	}
}

status_t DirectoryWatch::Read(std::vector<DirectoryEvent>* events, bool* overflowed)
{
	alignas(inotify_event) char buffer[64 * 1024];
	for (;;) {
		ssize_t got = read(fFd.Get(), buffer, sizeof(buffer));
		if (got < 0) {
			if (errno == EINTR)
				continue;
			return errno == EAGAIN ? B_OK : status_from_errno(errno);
		}
		for (ssize_t at = 0; at < got;) {
			const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
			at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
			if ((event->mask & IN_Q_OVERFLOW) != 0) {
				*overflowed = true;
				continue;
			}
			auto watched = fWatches.find(event->wd);
			if ((event->mask & IN_IGNORED) != 0) {
				if (watched != fWatches.end()) {
					auto byPath = fPaths.find(watched->second.path);
					if (byPath != fPaths.end() && byPath->second == event->wd)
						fPaths.erase(byPath);
					fWatches.erase(watched);
				}
				continue;
			}
			// Events on the directory itself (no name) are seen again by
			// its parent's watch, with its name.
			if (watched == fWatches.end() || event->len == 0 || event->name[0] == '\0')
				continue;
			DirectoryEvent item;
			item.directoryPath = watched->second.path;
			item.directory = watched->second.inode;
			item.name = event->name;
			item.mask = event->mask;
			events->push_back(std::move(item));
		}
		return B_OK;
	}
}

}  // namespace platform

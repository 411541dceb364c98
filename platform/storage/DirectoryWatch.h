// Internal: one inotify instance watching the directories of a volume for
// what can change an attribute index: attribute changes (IN_ATTRIB, which
// setxattr and removexattr raise), entries made, removed and moved. It maps
// each watch to the directory's path and inode and hands events out by
// path.
//
// Threads: none of its own; its owner (IndexCounter) uses it under the
// owner's lock only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <SupportDefs.h>

#include <FileDescriptor.h>

namespace platform {

struct DirectoryEvent {
	std::string directoryPath;  // the watched directory, as watched
	int64 directory = -1;       // its inode
	std::string name;           // the entry in it the event names
	uint32 mask = 0;
};

class DirectoryWatch {
public:
	DirectoryWatch();
	~DirectoryWatch();

	// Makes the inotify instance (its queue's size is fixed from here on).
	status_t Init();
	int Descriptor() const { return fFd.Get(); }
	// Gives every watch back to the system at once.
	void Close();

	// Watches the directory at `path` (inode `inode`) from now on; a
	// directory watched before under another path (it moved) is known by
	// the new one. B_NO_MEMORY when the user's watch limit is reached.
	status_t Add(const std::string& path, int64 inode);
	// Whether `path` is watched under that path now.
	bool IsWatched(const std::string& path) const;
	// Forgets the watches of `path` and of every directory below it (they
	// were removed or moved away; one moved elsewhere is added again there).
	void ForgetBelow(const std::string& path);
	size_t Count() const { return fPaths.size(); }

	// Reads one buffer of what is queued, without waiting; nothing read
	// means the queue is empty. `*overflowed` is set when the kernel
	// dropped events since the last read.
	status_t Read(std::vector<DirectoryEvent>* events, bool* overflowed);

	DirectoryWatch(const DirectoryWatch&) = delete;
	DirectoryWatch& operator=(const DirectoryWatch&) = delete;

private:
	struct Watched {
		std::string path;
		int64 inode;
	};

	platform::FileDescriptor fFd;
	std::map<int, Watched> fWatches;  // by watch descriptor
	std::map<std::string, int> fPaths;  // the same, by path
};

}  // namespace platform

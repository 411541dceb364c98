// Internal: a depth-first walk over one volume's directory tree that yields
// one entry at a time and never descends into another mount. It keeps one
// open directory per level, so memory follows the tree's depth, not its
// size.
#pragma once

#include <string>
#include <vector>

#include <dirent.h>
#include <sys/types.h>

#include <SupportDefs.h>

namespace platform {

struct WalkEntry {
	const std::string* directoryPath;  // valid until the next call
	int64 directory;
	const char* name;                  // valid until the next call
	int64 node;                        // the entry's inode as listed
	bool isDirectory;
};

class VolumeWalker {
public:
	VolumeWalker();
	~VolumeWalker();

	status_t Start(const std::string& root, dev_t device);
	// False after the last entry.
	bool Next(WalkEntry* entry);

	VolumeWalker(const VolumeWalker&) = delete;
	VolumeWalker& operator=(const VolumeWalker&) = delete;

private:
	struct Level {
		DIR* directory;
		std::string path;
		int64 inode;
	};

	void Close();

	dev_t fDevice;
	std::vector<Level> fLevels;
	std::string fPendingPath;  // a directory returned last, entered next
	std::string fPendingName;  // its name in the directory on top of fLevels
	int64 fPendingInode;
	bool fHasPending;
};

}  // namespace platform

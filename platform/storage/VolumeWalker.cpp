// Only directories are stat'ed (to see whether they belong to the volume),
// with fstatat on the open parent; d_type tells them apart on every file
// system that fills it, and one fstatat decides where it does not.
#include "VolumeWalker.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <Errors.h>
#include <FileDescriptor.h>

namespace platform {

VolumeWalker::VolumeWalker()
	: fDevice(0), fPendingInode(-1), fHasPending(false)
{
}

VolumeWalker::~VolumeWalker()
{
	Close();
}

void VolumeWalker::Close()
{
	for (Level& level : fLevels)
		closedir(level.directory);
	fLevels.clear();
	fHasPending = false;
}

status_t VolumeWalker::Start(const std::string& root, dev_t device)
{
	Close();
	fDevice = device;
	DIR* directory = opendir(root.c_str());
	if (directory == nullptr)
		return status_from_errno(errno);
	struct stat info;
	if (fstat(dirfd(directory), &info) != 0) {
		status_t status = status_from_errno(errno);
		closedir(directory);
		return status;
	}
	fLevels.push_back(Level{directory, root == "/" ? std::string() : root,
		static_cast<int64>(info.st_ino)});
	return B_OK;
}

bool VolumeWalker::Next(WalkEntry* entry)
{
	if (fHasPending) {
		fHasPending = false;
		// Opened beside its parent without following links, and checked to
		// be the directory that was listed: one swapped for a link or
		// another mount since would take the walk off the volume.
		platform::FileDescriptor fd(openat(dirfd(fLevels.back().directory), fPendingName.c_str(),
			O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
		struct stat info;
		DIR* directory = nullptr;
		if (fd && fstat(fd.Get(), &info) == 0 && info.st_dev == fDevice
			&& static_cast<int64>(info.st_ino) == fPendingInode)
			directory = fdopendir(fd.Get());
		if (directory != nullptr)
			fd.Release();  // the DIR owns it now
		// A directory that cannot be read (permissions, gone) is listed but
		// not entered, as find does.
		if (directory != nullptr)
			fLevels.push_back(Level{directory, fPendingPath, fPendingInode});
	}
	while (!fLevels.empty()) {
		Level& level = fLevels.back();
		struct dirent* item = readdir(level.directory);
		if (item == nullptr) {
			closedir(level.directory);
			fLevels.pop_back();
			continue;
		}
		const char* name = item->d_name;
		if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
			continue;
		bool isDirectory = item->d_type == DT_DIR;
		if (isDirectory || item->d_type == DT_UNKNOWN) {
			struct stat info;
			if (fstatat(dirfd(level.directory), name, &info, AT_SYMLINK_NOFOLLOW) != 0)
				continue;
			isDirectory = S_ISDIR(info.st_mode);
			// A mount point belongs to the volume mounted there.
			if (info.st_dev != fDevice)
				continue;
			if (isDirectory) {
				fPendingPath = (level.path.empty() ? std::string() : level.path) + "/" + name;
				fPendingName = name;
				fPendingInode = static_cast<int64>(info.st_ino);
				fHasPending = true;
			}
		}
		entry->directoryPath = &level.path;
		entry->directory = level.inode;
		entry->name = name;
		entry->node = static_cast<int64>(item->d_ino);
		entry->isDirectory = isDirectory;
		return true;
	}
	return false;
}

}  // namespace platform

#include "Statable.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

BStatable::~BStatable() = default;

status_t BStatable::GetStat(struct stat* st) const
{
	if (st == nullptr)
		return B_BAD_VALUE;
	const char* path;
	status_t status = StatablePath(&path);
	if (status != B_OK)
		return status;
	if (lstat(path, st) != 0)
		return status_from_errno(errno);
	return B_OK;
}

bool BStatable::IsFile() const
{
	struct stat st;
	return GetStat(&st) == B_OK && S_ISREG(st.st_mode);
}

bool BStatable::IsDirectory() const
{
	struct stat st;
	return GetStat(&st) == B_OK && S_ISDIR(st.st_mode);
}

bool BStatable::IsSymLink() const
{
	struct stat st;
	return GetStat(&st) == B_OK && S_ISLNK(st.st_mode);
}

status_t BStatable::GetSize(off_t* size) const
{
	struct stat st;
	status_t status = GetStat(&st);
	if (status == B_OK)
		*size = st.st_size;
	return status;
}

status_t BStatable::GetModificationTime(time_t* mtime) const
{
	struct stat st;
	status_t status = GetStat(&st);
	if (status == B_OK)
		*mtime = st.st_mtime;
	return status;
}

status_t BStatable::SetModificationTime(time_t mtime)
{
	const char* path;
	status_t status = StatablePath(&path);
	if (status != B_OK)
		return status;
	struct timespec times[2];
	times[0].tv_sec = 0;
	times[0].tv_nsec = UTIME_OMIT;
	times[1].tv_sec = mtime;
	times[1].tv_nsec = 0;
	if (utimensat(AT_FDCWD, path, times, AT_SYMLINK_NOFOLLOW) != 0)
		return status_from_errno(errno);
	return B_OK;
}

status_t BStatable::GetPermissions(mode_t* permissions) const
{
	struct stat st;
	status_t status = GetStat(&st);
	if (status == B_OK)
		*permissions = st.st_mode & 07777;
	return status;
}

status_t BStatable::SetPermissions(mode_t permissions)
{
	const char* path;
	status_t status = StatablePath(&path);
	if (status != B_OK)
		return status;
	// Linux has no permissions of a link's own; changing them through the
	// link would change its target instead.
	struct stat st;
	if (lstat(path, &st) != 0)
		return status_from_errno(errno);
	if (S_ISLNK(st.st_mode))
		return B_NOT_SUPPORTED;
	if (fchmodat(AT_FDCWD, path, permissions & 07777, 0) != 0)
		return status_from_errno(errno);
	return B_OK;
}

#include "File.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <FileDescriptor.h>
#include <Directory.h>
#include <Entry.h>

#include "EntryPath.h"

BFile::BFile()
	: fFd(-1), fMode(0)
{
}

BFile::BFile(const char* path, uint32 openMode)
	: BFile()
{
	SetTo(path, openMode);
}

BFile::BFile(const entry_ref* ref, uint32 openMode)
	: BFile()
{
	SetTo(ref, openMode);
}

BFile::BFile(const BEntry* entry, uint32 openMode)
	: BFile()
{
	SetTo(entry, openMode);
}

BFile::BFile(const BDirectory* dir, const char* path, uint32 openMode)
	: BFile()
{
	SetTo(dir, path, openMode);
}

BFile::~BFile()
{
	Unset();
}

status_t BFile::Open(const std::string& path, uint32 openMode)
{
	Unset();
	int flags = O_CLOEXEC;
	switch (openMode & B_ACCESS_MODE_MASK) {
		case B_READ_ONLY:
			flags |= O_RDONLY;
			break;
		case B_WRITE_ONLY:
			flags |= O_WRONLY;
			break;
		case B_READ_WRITE:
			flags |= O_RDWR;
			break;
		default:
			return Fail(B_BAD_VALUE);
	}
	if (openMode & B_CREATE_FILE)
		flags |= O_CREAT;
	if ((openMode & B_CREATE_FILE) && (openMode & B_FAIL_IF_EXISTS))
		flags |= O_EXCL;
	if (openMode & B_ERASE_FILE)
		flags |= O_TRUNC;
	if (openMode & B_OPEN_AT_END)
		flags |= O_APPEND;
	platform::FileDescriptor fd(open(path.c_str(), flags, 0644));
	if (!fd)
		return Fail(status_from_errno(errno));
	struct stat st;
	if (fstat(fd.Get(), &st) != 0)
		return Fail(status_from_errno(errno));
	if (S_ISDIR(st.st_mode))
		return Fail(B_IS_A_DIRECTORY);
	// The node side follows the same path to what was opened.
	status_t status = SetToPath(path, true);
	if (status != B_OK)
		return Fail(status);
	fFd = fd.Release();  // BFile's own from here; closed by Unset
	fMode = openMode;
	return B_OK;
}

status_t BFile::Fail(status_t status)
{
	Unset();
	return SetInitStatus(status);
}

status_t BFile::SetTo(const char* path, uint32 openMode)
{
	if (path == nullptr)
		return Fail(B_BAD_VALUE);
	std::string absolute;
	status_t status = platform::entry_path(path, false, &absolute);
	if (status != B_OK)
		return Fail(status);
	return Open(absolute, openMode);
}

status_t BFile::SetTo(const entry_ref* ref, uint32 openMode)
{
	std::string path;
	status_t status = platform::ref_path(ref, &path);
	if (status != B_OK)
		return Fail(status);
	return Open(path, openMode);
}

status_t BFile::SetTo(const BEntry* entry, uint32 openMode)
{
	if (entry == nullptr || entry->InitCheck() != B_OK)
		return Fail(entry == nullptr ? B_BAD_VALUE : entry->InitCheck());
	return Open(entry->Path(), openMode);
}

status_t BFile::SetTo(const BDirectory* dir, const char* path, uint32 openMode)
{
	if (dir == nullptr || path == nullptr || dir->InitCheck() != B_OK)
		return Fail(B_BAD_VALUE);
	return SetTo(path[0] == '/' ? std::string(path).c_str()
		: (std::string(dir->Path()) + "/" + path).c_str(), openMode);
}

void BFile::Unset()
{
	if (fFd >= 0)
		close(fFd);
	fFd = -1;
	fMode = 0;
	BNode::Unset();
}

bool BFile::IsReadable() const
{
	uint32 access = fMode & B_ACCESS_MODE_MASK;
	return fFd >= 0 && (access == B_READ_ONLY || access == B_READ_WRITE);
}

bool BFile::IsWritable() const
{
	uint32 access = fMode & B_ACCESS_MODE_MASK;
	return fFd >= 0 && (access == B_WRITE_ONLY || access == B_READ_WRITE);
}

ssize_t BFile::Read(void* buffer, size_t size)
{
	if (fFd < 0)
		return InitCheck() != B_OK ? InitCheck() : B_FILE_ERROR;
	for (;;) {
		ssize_t got = read(fFd, buffer, size);
		if (got >= 0)
			return got;
		if (errno != EINTR)
			return status_from_errno(errno);
	}
}

ssize_t BFile::Write(const void* buffer, size_t size)
{
	if (fFd < 0)
		return InitCheck() != B_OK ? InitCheck() : B_FILE_ERROR;
	for (;;) {
		ssize_t put = write(fFd, buffer, size);
		if (put >= 0)
			return put;
		if (errno != EINTR)
			return status_from_errno(errno);
	}
}

ssize_t BFile::ReadAt(off_t position, void* buffer, size_t size)
{
	if (fFd < 0)
		return InitCheck() != B_OK ? InitCheck() : B_FILE_ERROR;
	if (position < 0)
		return B_BAD_VALUE;
	for (;;) {
		ssize_t got = pread(fFd, buffer, size, position);
		if (got >= 0)
			return got;
		if (errno != EINTR)
			return status_from_errno(errno);
	}
}

ssize_t BFile::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (fFd < 0)
		return InitCheck() != B_OK ? InitCheck() : B_FILE_ERROR;
	if (position < 0)
		return B_BAD_VALUE;
	for (;;) {
		ssize_t put = pwrite(fFd, buffer, size, position);
		if (put >= 0)
			return put;
		if (errno != EINTR)
			return status_from_errno(errno);
	}
}

off_t BFile::Seek(off_t position, uint32 seekMode)
{
	if (fFd < 0)
		return InitCheck() != B_OK ? InitCheck() : B_FILE_ERROR;
	off_t result = lseek(fFd, position, static_cast<int>(seekMode));
	if (result < 0)
		return status_from_errno(errno);
	return result;
}

off_t BFile::Position() const
{
	if (fFd < 0)
		return InitCheck() != B_OK ? InitCheck() : B_FILE_ERROR;
	off_t result = lseek(fFd, 0, SEEK_CUR);
	if (result < 0)
		return status_from_errno(errno);
	return result;
}

status_t BFile::SetSize(off_t size)
{
	if (fFd < 0)
		return InitCheck() != B_OK ? InitCheck() : B_FILE_ERROR;
	if (size < 0)
		return B_BAD_VALUE;
	if (ftruncate(fFd, size) != 0)
		return status_from_errno(errno);
	return B_OK;
}

status_t BFile::GetSize(off_t* size) const
{
	if (fFd < 0)
		return InitCheck() != B_OK ? InitCheck() : B_FILE_ERROR;
	if (size == nullptr)
		return B_BAD_VALUE;
	struct stat st;
	if (fstat(fFd, &st) != 0)
		return status_from_errno(errno);
	*size = st.st_size;
	return B_OK;
}

status_t BFile::Sync()
{
	if (fFd < 0)
		return InitCheck() != B_OK ? InitCheck() : B_FILE_ERROR;
	if (fsync(fFd) != 0)
		return status_from_errno(errno);
	return B_OK;
}

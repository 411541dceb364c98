#include "Xattr.h"

#include <cerrno>
#include <cstring>

#include <sys/xattr.h>

namespace platform {

namespace {

// Large enough for icons and labels, so a read is one system call.
constexpr size_t kInitialBuffer = 4096;

}  // namespace

status_t Xattr::Read(const char* path, const char* name, std::vector<uint8>* buffer,
	size_t* length)
{
	if (strlen(name) > kMaxNameLength)
		return B_NAME_TOO_LONG;
	if (buffer->size() < kInitialBuffer)
		buffer->resize(kInitialBuffer);
	for (;;) {
		ssize_t got = lgetxattr(path, name, buffer->data(), buffer->size());
		if (got >= 0) {
			*length = static_cast<size_t>(got);
			return B_OK;
		}
		if (errno != ERANGE)
			return status_from_errno(errno);
		ssize_t size = lgetxattr(path, name, nullptr, 0);
		if (size < 0)
			return status_from_errno(errno);
		// Leave room for a value that grows before the next try.
		buffer->resize(static_cast<size_t>(size) + 1024);
	}
}

status_t Xattr::ExistsThroughLinks(const char* path, const char* name)
{
	if (strlen(name) > kMaxNameLength)
		return B_NAME_TOO_LONG;
	if (getxattr(path, name, nullptr, 0) >= 0)
		return B_OK;
	return status_from_errno(errno);
}

status_t Xattr::Write(const char* path, const char* name, const void* data, size_t size)
{
	if (strlen(name) > kMaxNameLength)
		return B_NAME_TOO_LONG;
	if (lsetxattr(path, name, data, size, 0) == 0)
		return B_OK;
	status_t status = status_from_errno(errno);
	// For setxattr ERANGE means a value beyond what the file system keeps
	// (the name length was checked above), not a short buffer.
	if (status == B_BUFFER_OVERFLOW)
		status = B_FILE_TOO_LARGE;
	return status;
}

status_t Xattr::Remove(const char* path, const char* name)
{
	if (strlen(name) > kMaxNameLength)
		return B_NAME_TOO_LONG;
	if (lremovexattr(path, name) == 0)
		return B_OK;
	return status_from_errno(errno);
}

status_t Xattr::List(const char* path, std::vector<std::string>* names)
{
	names->clear();
	std::vector<char> buffer(1024);
	ssize_t got;
	for (;;) {
		got = llistxattr(path, buffer.data(), buffer.size());
		if (got >= 0)
			break;
		if (errno != ERANGE)
			return status_from_errno(errno);
		ssize_t size = llistxattr(path, nullptr, 0);
		if (size < 0)
			return status_from_errno(errno);
		buffer.resize(static_cast<size_t>(size) + 1024);
	}
	size_t at = 0;
	while (at < static_cast<size_t>(got)) {
		size_t length = strnlen(buffer.data() + at, static_cast<size_t>(got) - at);
		if (length > 0)
			names->emplace_back(buffer.data() + at, length);
		at += length + 1;
	}
	return B_OK;
}

}  // namespace platform

// An owning file descriptor: closes what it holds when it goes away, moves
// but never copies, so every open descriptor has exactly one owner and no
// error path can leak one or close it twice.
//
// Threads: like any value, one owner thread at a time; Get() may be read by
// other threads only while the owner keeps the object alive and unchanged.
#pragma once

#include <unistd.h>

#include <utility>

namespace platform {

class FileDescriptor {
public:
	FileDescriptor() = default;
	explicit FileDescriptor(int fd) : fFD(fd) {}
	~FileDescriptor() { Reset(); }

	FileDescriptor(FileDescriptor&& other) noexcept : fFD(other.Release()) {}
	FileDescriptor& operator=(FileDescriptor&& other) noexcept
	{
		if (this != &other)
			Reset(other.Release());
		return *this;
	}
	FileDescriptor(const FileDescriptor&) = delete;
	FileDescriptor& operator=(const FileDescriptor&) = delete;

	int Get() const { return fFD; }
	bool IsValid() const { return fFD >= 0; }
	explicit operator bool() const { return IsValid(); }

	// Gives the descriptor up without closing it; the caller owns it now.
	int Release() { return std::exchange(fFD, -1); }
	// Closes what is held (if anything) and takes `fd` instead. The close's
	// result is not reported: on Linux the descriptor is gone either way,
	// and callers that must know a write reached the disk sync first.
	void Reset(int fd = -1)
	{
		int old = std::exchange(fFD, fd);
		if (old >= 0 && old != fd)
			::close(old);
	}

private:
	int fFD = -1;
};

}  // namespace platform

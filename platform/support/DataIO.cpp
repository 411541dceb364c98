// Byte streams over memory; files add their own BPositionIO in storage.
#include "DataIO.h"

#include <cstdlib>
#include <cstring>
#include <limits>

ssize_t
BDataIO::Read(void*, size_t)
{
	return B_NOT_SUPPORTED;
}


ssize_t
BDataIO::Write(const void*, size_t)
{
	return B_NOT_SUPPORTED;
}


status_t
BDataIO::ReadExactly(void* buffer, size_t size, size_t* bytesRead)
{
	size_t done = 0;
	status_t status = B_OK;
	while (done < size) {
		ssize_t got = Read(static_cast<char*>(buffer) + done, size - done);
		if (got < 0) {
			status = static_cast<status_t>(got);
			break;
		}
		if (got == 0) {
			status = B_ERROR;
			break;
		}
		done += static_cast<size_t>(got);
	}
	if (bytesRead != nullptr)
		*bytesRead = done;
	return status;
}


status_t
BDataIO::WriteExactly(const void* buffer, size_t size, size_t* bytesWritten)
{
	size_t done = 0;
	status_t status = B_OK;
	while (done < size) {
		ssize_t put = Write(static_cast<const char*>(buffer) + done, size - done);
		if (put < 0) {
			status = static_cast<status_t>(put);
			break;
		}
		if (put == 0) {
			status = B_ERROR;
			break;
		}
		done += static_cast<size_t>(put);
	}
	if (bytesWritten != nullptr)
		*bytesWritten = done;
	return status;
}


ssize_t
BPositionIO::Read(void* buffer, size_t size)
{
	off_t position = Position();
	ssize_t got = ReadAt(position, buffer, size);
	if (got > 0)
		Seek(position + got, SEEK_SET);
	return got;
}


ssize_t
BPositionIO::Write(const void* buffer, size_t size)
{
	off_t position = Position();
	ssize_t put = WriteAt(position, buffer, size);
	if (put > 0)
		Seek(position + put, SEEK_SET);
	return put;
}


status_t
BPositionIO::SetSize(off_t)
{
	return B_NOT_SUPPORTED;
}


status_t
BPositionIO::GetSize(off_t* size) const
{
	// Without a size of its own a stream knows only where it stands; derived
	// classes that know better override this.
	if (size == nullptr)
		return B_BAD_VALUE;
	return B_NOT_SUPPORTED;
}


// Shared by both memory streams: the position a seek asks for, or -1 when
// it would lie before the start or overflow.
static off_t
seek_target(off_t current, off_t length, off_t offset, uint32 mode)
{
	off_t base;
	switch (mode) {
		case SEEK_SET: base = 0; break;
		case SEEK_CUR: base = current; break;
		case SEEK_END: base = length; break;
		default: return -1;
	}
	if ((offset > 0 && base > std::numeric_limits<off_t>::max() - offset) || base + offset < 0)
		return -1;
	return base + offset;
}


// #pragma mark - BMemoryIO


BMemoryIO::BMemoryIO(void* data, size_t length)
	: fReadOnly(false), fBuffer(static_cast<char*>(data)), fLength(length), fCapacity(length),
	  fPosition(0)
{
}


BMemoryIO::BMemoryIO(const void* data, size_t length)
	: fReadOnly(true), fBuffer(const_cast<char*>(static_cast<const char*>(data))), fLength(length),
	  fCapacity(length), fPosition(0)
{
}


ssize_t
BMemoryIO::ReadAt(off_t position, void* buffer, size_t size)
{
	if (buffer == nullptr || position < 0)
		return B_BAD_VALUE;
	if (static_cast<uint64>(position) >= fLength)
		return 0;
	size_t available = fLength - static_cast<size_t>(position);
	size_t count = min_c(size, available);
	memcpy(buffer, fBuffer + position, count);
	return static_cast<ssize_t>(count);
}


ssize_t
BMemoryIO::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (fReadOnly)
		return B_NOT_ALLOWED;
	if (buffer == nullptr || position < 0)
		return B_BAD_VALUE;
	if (static_cast<uint64>(position) >= fCapacity)
		return size == 0 ? 0 : B_BUFFER_OVERFLOW;
	size_t count = min_c(size, fCapacity - static_cast<size_t>(position));
	memcpy(fBuffer + position, buffer, count);
	if (static_cast<size_t>(position) + count > fLength)
		fLength = static_cast<size_t>(position) + count;
	return static_cast<ssize_t>(count);
}


off_t
BMemoryIO::Seek(off_t position, uint32 seekMode)
{
	off_t target = seek_target(fPosition, static_cast<off_t>(fLength), position, seekMode);
	if (target < 0)
		return B_BAD_VALUE;
	fPosition = target;
	return fPosition;
}


off_t
BMemoryIO::Position() const
{
	return fPosition;
}


status_t
BMemoryIO::SetSize(off_t size)
{
	if (fReadOnly)
		return B_NOT_ALLOWED;
	if (size < 0 || static_cast<uint64>(size) > fCapacity)
		return B_BAD_VALUE;
	fLength = static_cast<size_t>(size);
	return B_OK;
}


status_t
BMemoryIO::GetSize(off_t* size) const
{
	if (size == nullptr)
		return B_BAD_VALUE;
	*size = static_cast<off_t>(fLength);
	return B_OK;
}


// #pragma mark - BMallocIO


BMallocIO::BMallocIO()
	: fBlockSize(256), fMallocSize(0), fLength(0), fData(nullptr), fPosition(0)
{
}


BMallocIO::~BMallocIO()
{
	free(fData);
}


status_t
BMallocIO::_Reserve(size_t capacity)
{
	if (capacity <= fMallocSize)
		return B_OK;
	size_t blocks = (capacity + fBlockSize - 1) / fBlockSize;
	if (blocks > std::numeric_limits<size_t>::max() / fBlockSize)
		return B_NO_MEMORY;
	// Grow at least geometrically so many small writes stay linear.
	size_t newSize = max_c(blocks * fBlockSize, fMallocSize + fMallocSize / 2);
	char* grown = static_cast<char*>(realloc(fData, newSize));
	if (grown == nullptr)
		return B_NO_MEMORY;
	fData = grown;
	fMallocSize = newSize;
	return B_OK;
}


ssize_t
BMallocIO::ReadAt(off_t position, void* buffer, size_t size)
{
	if (buffer == nullptr || position < 0)
		return B_BAD_VALUE;
	if (static_cast<uint64>(position) >= fLength)
		return 0;
	size_t count = min_c(size, fLength - static_cast<size_t>(position));
	memcpy(buffer, fData + position, count);
	return static_cast<ssize_t>(count);
}


ssize_t
BMallocIO::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (buffer == nullptr || position < 0)
		return B_BAD_VALUE;
	if (size == 0)
		return 0;
	if (static_cast<uint64>(position) > std::numeric_limits<size_t>::max() - size
		|| static_cast<uint64>(position) + size > static_cast<uint64>(std::numeric_limits<ssize_t>::max()))
		return B_BAD_VALUE;
	size_t end = static_cast<size_t>(position) + size;
	status_t status = _Reserve(end);
	if (status != B_OK)
		return status;
	if (static_cast<size_t>(position) > fLength)
		memset(fData + fLength, 0, static_cast<size_t>(position) - fLength);
	memcpy(fData + position, buffer, size);
	if (end > fLength)
		fLength = end;
	return static_cast<ssize_t>(size);
}


off_t
BMallocIO::Seek(off_t position, uint32 seekMode)
{
	off_t target = seek_target(fPosition, static_cast<off_t>(fLength), position, seekMode);
	if (target < 0)
		return B_BAD_VALUE;
	fPosition = target;
	return fPosition;
}


off_t
BMallocIO::Position() const
{
	return fPosition;
}


status_t
BMallocIO::SetSize(off_t size)
{
	if (size < 0 || static_cast<uint64>(size) > static_cast<uint64>(std::numeric_limits<ssize_t>::max()))
		return B_BAD_VALUE;
	size_t newLength = static_cast<size_t>(size);
	if (newLength == 0) {
		free(fData);
		fData = nullptr;
		fMallocSize = 0;
		fLength = 0;
		return B_OK;
	}
	status_t status = _Reserve(newLength);
	if (status != B_OK)
		return status;
	if (newLength > fLength)
		memset(fData + fLength, 0, newLength - fLength);
	fLength = newLength;
	return B_OK;
}


status_t
BMallocIO::GetSize(off_t* size) const
{
	if (size == nullptr)
		return B_BAD_VALUE;
	*size = static_cast<off_t>(fLength);
	return B_OK;
}


void
BMallocIO::SetBlockSize(size_t blockSize)
{
	fBlockSize = blockSize == 0 ? 1 : blockSize;
}

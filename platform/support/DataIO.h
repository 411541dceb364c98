// Byte streams: BDataIO reads and writes in sequence, BPositionIO adds a
// position and random access. BMallocIO grows a heap buffer; BMemoryIO works
// inside a caller's fixed buffer. Files derive from BPositionIO, so anything
// written against these (flattened messages, for one) works on files too.
#pragma once

#include <cstdio>
#include <sys/types.h>

#include "SupportDefs.h"

class BDataIO {
public:
	BDataIO() = default;
	virtual ~BDataIO() = default;

	BDataIO(const BDataIO&) = delete;
	BDataIO& operator=(const BDataIO&) = delete;

	// Both return the number of bytes moved (possibly short), or a negative
	// status.
	virtual ssize_t Read(void* buffer, size_t size);
	virtual ssize_t Write(const void* buffer, size_t size);

	// Loop over Read/Write until all bytes moved. A stream that ends early
	// gives B_ERROR (with the count moved so far in the out parameter); a
	// failed call gives its status.
	status_t ReadExactly(void* buffer, size_t size, size_t* bytesRead = nullptr);
	status_t WriteExactly(const void* buffer, size_t size, size_t* bytesWritten = nullptr);
};

class BPositionIO : public BDataIO {
public:
	// Read and Write go through ReadAt/WriteAt at Position() and move it.
	ssize_t Read(void* buffer, size_t size) override;
	ssize_t Write(const void* buffer, size_t size) override;

	virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) = 0;
	virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size) = 0;

	// seekMode is SEEK_SET, SEEK_CUR or SEEK_END (<cstdio>/<unistd.h>);
	// returns the new position or a negative status.
	virtual off_t Seek(off_t position, uint32 seekMode) = 0;
	virtual off_t Position() const = 0;

	virtual status_t SetSize(off_t size);
	virtual status_t GetSize(off_t* size) const;
};

// Reads and writes within a caller's buffer of fixed size; never grows, and
// a read-only one (const constructor) refuses writes with B_NOT_ALLOWED.
class BMemoryIO : public BPositionIO {
public:
	BMemoryIO(void* data, size_t length);
	BMemoryIO(const void* data, size_t length);

	ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
	ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
	off_t Seek(off_t position, uint32 seekMode) override;
	off_t Position() const override;
	// Sets the used length within the buffer's capacity.
	status_t SetSize(off_t size) override;
	status_t GetSize(off_t* size) const override;

private:
	bool fReadOnly;
	char* fBuffer;
	size_t fLength;    // bytes in use (the logical size)
	size_t fCapacity;  // bytes the caller gave
	off_t fPosition;
};

// A growable heap buffer. Writing past the end grows it (zero-filling any
// gap); SetSize shrinks or grows it.
class BMallocIO : public BPositionIO {
public:
	BMallocIO();
	~BMallocIO() override;

	ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
	ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
	off_t Seek(off_t position, uint32 seekMode) override;
	off_t Position() const override;
	status_t SetSize(off_t size) override;
	status_t GetSize(off_t* size) const override;

	// Allocation granularity; the buffer grows in multiples of it.
	void SetBlockSize(size_t blockSize);

	const void* Buffer() const { return fData; }
	size_t BufferLength() const { return fLength; }

private:
	status_t _Reserve(size_t capacity);

	size_t fBlockSize;
	size_t fMallocSize;
	size_t fLength;
	char* fData;
	off_t fPosition;
};

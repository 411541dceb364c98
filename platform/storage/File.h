// BFile: a regular file's data, read and written through a descriptor, and
// its attributes as a BNode. Usable wherever a BPositionIO is (flattened
// messages are written straight into one).
//
// Threads: a BFile is used by one thread at a time.
#pragma once

#include <DataIO.h>
#include <Node.h>
#include <StorageDefs.h>

class BEntry;
class BDirectory;

class BFile : public BNode, public BPositionIO {
public:
	BFile();
	// `openMode`: B_READ_ONLY, B_WRITE_ONLY or B_READ_WRITE, with any of
	// B_CREATE_FILE, B_ERASE_FILE, B_FAIL_IF_EXISTS and B_OPEN_AT_END.
	// A final symbolic link is followed. New files get mode 0644 less the
	// umask.
	BFile(const char* path, uint32 openMode);
	BFile(const entry_ref* ref, uint32 openMode);
	BFile(const BEntry* entry, uint32 openMode);
	BFile(const BDirectory* dir, const char* path, uint32 openMode);
	~BFile() override;

	status_t SetTo(const char* path, uint32 openMode);
	status_t SetTo(const entry_ref* ref, uint32 openMode);
	status_t SetTo(const BEntry* entry, uint32 openMode);
	status_t SetTo(const BDirectory* dir, const char* path, uint32 openMode);
	void Unset();

	bool IsReadable() const;
	bool IsWritable() const;

	ssize_t Read(void* buffer, size_t size) override;
	ssize_t Write(const void* buffer, size_t size) override;
	ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
	ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
	off_t Seek(off_t position, uint32 seekMode) override;
	off_t Position() const override;
	status_t SetSize(off_t size) override;
	status_t GetSize(off_t* size) const override;
	status_t Sync();

private:
	status_t Open(const std::string& path, uint32 openMode);
	status_t Fail(status_t status);

	int fFd;
	uint32 fMode;
};

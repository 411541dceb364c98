// BDirectory: a directory node that can list its entries and create files
// and directories inside itself.
//
// Threads: a BDirectory is used by one thread at a time.
#pragma once

#include <dirent.h>

#include <Node.h>

class BEntry;
class BFile;

class BDirectory : public BNode {
public:
	BDirectory();
	BDirectory(const char* path);
	BDirectory(const entry_ref* ref);
	BDirectory(const BEntry* entry);
	BDirectory(const BDirectory* dir, const char* path);
	BDirectory(const BDirectory& other);
	BDirectory& operator=(const BDirectory& other);
	~BDirectory() override;

	// A path that exists but is not a directory gives B_NOT_A_DIRECTORY.
	status_t SetTo(const char* path);
	status_t SetTo(const entry_ref* ref);
	status_t SetTo(const BEntry* entry);
	status_t SetTo(const BDirectory* dir, const char* path);
	void Unset();

	status_t GetEntry(BEntry* entry) const;
	// `path` is relative to this directory or absolute.
	bool Contains(const char* path) const;
	status_t FindEntry(const char* path, BEntry* entry, bool traverse = false) const;

	// Walks the entries, "." and ".." left out; B_ENTRY_NOT_FOUND at the end.
	status_t GetNextRef(entry_ref* ref);
	status_t GetNextEntry(BEntry* entry, bool traverse = false);
	status_t Rewind();
	int32 CountEntries();

	// Creates the directory `path` (relative to this one or absolute).
	// B_FILE_EXISTS when something already has that name; `dir`, when
	// given, is then set to it all the same if it is a directory.
	status_t CreateDirectory(const char* path, BDirectory* dir);
	status_t CreateFile(const char* path, BFile* file, bool failIfExists = false);

private:
	std::string Resolve(const char* path) const;

	DIR* fDir;
};

// Creates `path` and every missing directory above it with `mode`;
// B_OK when it exists already as a directory.
status_t create_directory(const char* path, mode_t mode);

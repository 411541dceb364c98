// BEntry: a named place in a directory, which may or may not exist. It is
// made from a path or an entry_ref, following a final symbolic link or not.
//
// A ref is resolved through its directory path, which must still name a
// directory of the ref's device and inode: a stale ref fails with
// B_ENTRY_NOT_FOUND and can never reach another file.
#pragma once

#include <string>

#include <EntryRef.h>
#include <Statable.h>

class BDirectory;
class BPath;

class BEntry : public BStatable {
public:
	BEntry();
	// An entry whose directory exists is valid even when it does not exist
	// itself (InitCheck B_OK, Exists false). With `traverse`, a symbolic
	// link is replaced by what it points to (all the way), and a dangling
	// link fails with B_ENTRY_NOT_FOUND.
	BEntry(const char* path, bool traverse = false);
	BEntry(const entry_ref* ref, bool traverse = false);
	BEntry(const BDirectory* dir, const char* path, bool traverse = false);
	BEntry(const BEntry& other);
	BEntry& operator=(const BEntry& other);
	~BEntry() override;

	status_t SetTo(const char* path, bool traverse = false);
	status_t SetTo(const entry_ref* ref, bool traverse = false);
	status_t SetTo(const BDirectory* dir, const char* path, bool traverse = false);
	void Unset();
	status_t InitCheck() const { return fStatus; }

	bool Exists() const;
	status_t GetRef(entry_ref* ref) const;
	status_t GetPath(BPath* path) const;
	// `buffer` must hold B_FILE_NAME_LENGTH bytes.
	status_t GetName(char* buffer) const;
	status_t GetParent(BEntry* parent) const;
	status_t GetParent(BDirectory* parent) const;

	// Removes the file, link or empty directory.
	status_t Remove();
	// Renames within the same directory (no '/' in `name`) or to an
	// absolute or relative path; the entry then names the new place.
	status_t Rename(const char* path, bool clobber = false);

	bool operator==(const BEntry& other) const;
	bool operator!=(const BEntry& other) const { return !(*this == other); }

	// The absolute path, or NULL when not initialised.
	const char* Path() const { return fStatus == B_OK ? fPath.c_str() : nullptr; }

protected:
	status_t StatablePath(const char** path) const override;

private:
	status_t SetToAbsolute(const std::string& path, bool traverse);

	std::string fPath;  // parent canonical, leaf as given
	status_t fStatus;
};

// The ref of the entry at `path` (not following a final link).
status_t get_ref_for_path(const char* path, entry_ref* ref);

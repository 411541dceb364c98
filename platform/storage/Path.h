// BPath: an absolute path name. Paths are joined and split as strings;
// only normalisation touches the file system.
#pragma once

#include <string>

#include <SupportDefs.h>

struct entry_ref;
class BDirectory;
class BEntry;

class BPath {
public:
	BPath();
	BPath(const char* path, const char* leaf = nullptr, bool normalize = false);
	BPath(const BDirectory* dir, const char* leaf, bool normalize = false);
	BPath(const BEntry* entry);
	BPath(const entry_ref* ref);
	BPath(const BPath& other);
	BPath& operator=(const BPath& other);
	BPath& operator=(const char* path);
	~BPath();

	// `leaf`, when given, is a relative path appended to `path`. A relative
	// `path` is taken from the current directory. Paths that contain ".",
	// ".." or repeated slashes are cleaned up as text; `normalize` also
	// resolves symbolic links in the existing part of the path (and fails
	// with B_ENTRY_NOT_FOUND when its directory part does not exist).
	status_t SetTo(const char* path, const char* leaf = nullptr, bool normalize = false);
	status_t SetTo(const BDirectory* dir, const char* leaf = nullptr, bool normalize = false);
	status_t SetTo(const BEntry* entry);
	status_t SetTo(const entry_ref* ref);
	void Unset();
	status_t InitCheck() const { return fStatus; }

	status_t Append(const char* path, bool normalize = false);

	// NULL when not initialised.
	const char* Path() const;
	// The last component; "" for "/" and NULL when not initialised.
	const char* Leaf() const;
	// B_ENTRY_NOT_FOUND for "/".
	status_t GetParent(BPath* parent) const;

	bool operator==(const BPath& other) const;
	bool operator==(const char* path) const;
	bool operator!=(const BPath& other) const { return !(*this == other); }
	bool operator!=(const char* path) const { return !(*this == path); }

private:
	std::string fPath;
	status_t fStatus;
};

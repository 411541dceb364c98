// BNode: a file, directory or link with its attributes. Attributes are the
// node's Linux extended attributes in the user namespace; see
// AttributeEncoding.h for how the platform keeps their type codes.
//
// A node opened on a symbolic link without traversal is the link itself.
// Linux keeps no user attributes on links, so attribute calls on such a
// node fail with the status the kernel's refusal maps to.
//
// Threads: a BNode is used by one thread at a time.
#pragma once

#include <string>
#include <vector>

#include <sys/stat.h>

#include <EntryRef.h>
#include <Statable.h>
#include <StorageDefs.h>

class BEntry;
class BDirectory;

struct attr_info {
	type_code type;
	off_t size;
};

class BNode : public BStatable {
public:
	BNode();
	// Refs and paths are followed to what a final link points to; an entry
	// is taken as it was made, so a BEntry made without traversal on a link
	// gives a node that is the link itself.
	BNode(const entry_ref* ref);
	BNode(const BEntry* entry);
	BNode(const char* path);
	BNode(const BDirectory* dir, const char* path);
	BNode(const BNode& other);
	BNode& operator=(const BNode& other);
	~BNode() override;

	status_t SetTo(const entry_ref* ref);
	status_t SetTo(const BEntry* entry);
	status_t SetTo(const char* path);
	status_t SetTo(const BDirectory* dir, const char* path);
	void Unset();
	status_t InitCheck() const { return fStatus; }

	// B_OK exactly when the attribute exists, with the type and size last
	// written through the platform (B_RAW_TYPE for a value another program
	// wrote).
	status_t GetAttrInfo(const char* name, attr_info* info) const;
	// Bytes copied (at most `length`, starting at `offset` of the value),
	// or a negative status. `type` is not checked.
	ssize_t ReadAttr(const char* name, type_code type, off_t offset, void* buffer,
		size_t length) const;
	// Only offset 0 is supported: the value is replaced whole by exactly
	// `length` bytes. Returns `length` or a negative status; a value too
	// large for the file system is refused, never cut.
	ssize_t WriteAttr(const char* name, type_code type, off_t offset, const void* buffer,
		size_t length);
	status_t RemoveAttr(const char* name);
	// Lists attribute names (the user namespace without its prefix);
	// `buffer` holds B_ATTR_NAME_LENGTH bytes. B_ENTRY_NOT_FOUND at the end.
	status_t GetNextAttrName(char* buffer);
	status_t RewindAttrs();

	// The absolute path the node was opened by, NULL when not initialised.
	const char* Path() const { return fStatus == B_OK ? fPath.c_str() : nullptr; }
	// The node's lstat as taken when it was set (all zero when not
	// initialised), for a caller that works on the node right after opening
	// it and need not ask again; GetStat asks afresh.
	const struct stat& StatWhenSet() const { return fStat; }

protected:
	status_t StatablePath(const char** path) const override;
	status_t SetToPath(const std::string& absolutePath, bool traverse);
	// Leaves the node uninitialised with `status` as its InitCheck().
	status_t SetInitStatus(status_t status);

private:
	status_t WriteUnimpliedString(const char* path, const std::string& xattrName,
		const void* buffer, size_t length);

	std::string fPath;       // absolute; followed already when traversing
	struct stat fStat;       // taken at SetTo, used as the per-node salt
	status_t fStatus;
	std::vector<std::string> fAttrNames;  // filled by the first GetNextAttrName
	size_t fAttrCursor;
	bool fAttrListed;
};

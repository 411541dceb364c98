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
class BRefFolderCheck;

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
	// The same for one of many refs resolved in a row, with the folder
	// check kept for the refs of one folder (RefFolderCheck.h).
	status_t SetTo(const entry_ref* ref, BRefFolderCheck* folders);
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

	// The listing above leaves out the types record (AttributeEncoding.h),
	// the platform's own bookkeeping; this says whether the node's last
	// listing since it was set had it: B_OK with `*present` set, B_NO_INIT
	// when the node has not listed since.
	status_t ListedTypesRecord(bool* present) const;
	// For a caller that knows, from a listing it trusts made moments ago,
	// that the file has no types record: the node's calls that would read
	// the record to look up or edit an entry start from an empty one
	// instead, saving a read that finds nothing. Holds until the node
	// writes a record itself (it then has one) or is set again; never
	// carried to a copy. A caller that is wrong about it loses the other
	// entries of the record, so only the file's one listing may tell.
	void AssumeNoTypesRecord() { fNoTypesRecord = fStatus == B_OK; }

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
	int8 fListedTypesRecord;  // -1 not listed since set, else 0 or 1
	bool fNoTypesRecord;      // see AssumeNoTypesRecord
};

#include "Node.h"

#include <cerrno>
#include <cstring>

#include <Directory.h>
#include <Entry.h>
#include <IndexHooks.h>
#include <TypeConstants.h>

#include "AttributeEncoding.h"
#include "EntryPath.h"
#include "StoredAttribute.h"
#include "Xattr.h"

using platform::AttributeEncoding;
using platform::Xattr;
using platform::read_types_record;

namespace {

// One scratch buffer per thread keeps attribute reads free of allocations.
std::vector<uint8>& scratch()
{
	thread_local std::vector<uint8> buffer;
	return buffer;
}

status_t full_name(const char* name, std::string* result)
{
	if (name == nullptr || name[0] == '\0')
		return B_BAD_VALUE;
	size_t length = strlen(name);
	if (length + AttributeEncoding::kUserPrefixLength > Xattr::kMaxNameLength)
		return B_NAME_TOO_LONG;
	result->assign(AttributeEncoding::kUserPrefix, AttributeEncoding::kUserPrefixLength);
	result->append(name, length);
	return B_OK;
}

status_t store_types(const char* path, const struct stat& node,
	const AttributeEncoding::TypesRecord& types)
{
	if (types.IsEmpty())
		return Xattr::Remove(path, AttributeEncoding::kTypesRecordName);
	std::vector<uint8> record;
	types.Serialize(AttributeEncoding::Salt(node, AttributeEncoding::kTypesRecordName), &record);
	return Xattr::Write(path, AttributeEncoding::kTypesRecordName, record.data(), record.size());
}

}  // namespace

// A string that is not a C string is stored bare all the same, so that
// other tools see its bytes; its type goes in the record. The value is
// written before its entry, so a crash in between leaves it reading as
// B_RAW_TYPE, never with another write's type.
status_t BNode::WriteUnimpliedString(const char* path, const std::string& xattrName,
	const void* buffer, size_t length)
{
	AttributeEncoding::TypesRecord types;
	status_t status = fNoTypesRecord ? B_OK : read_types_record(path, &types);
	if (status != B_OK)
		return status;
	type_code known;
	bool hasEntry = types.Find(xattrName, &known) && known == B_STRING_TYPE;
	status = Xattr::Write(path, xattrName.c_str(), buffer, length);
	if (status != B_OK || hasEntry)
		return status;
	types.Set(xattrName, B_STRING_TYPE);
	// From here on the file has a record, or a write of one failed halfway.
	fNoTypesRecord = false;
	return store_types(path, fStat, types);
}

BNode::BNode()
	: fStat(), fStatus(B_NO_INIT), fAttrCursor(0), fAttrListed(false), fListedTypesRecord(-1),
	  fNoTypesRecord(false)
{
}

BNode::BNode(const entry_ref* ref)
	: BNode()
{
	SetTo(ref);
}

BNode::BNode(const BEntry* entry)
	: BNode()
{
	SetTo(entry);
}

BNode::BNode(const char* path)
	: BNode()
{
	SetTo(path);
}

BNode::BNode(const BDirectory* dir, const char* path)
	: BNode()
{
	SetTo(dir, path);
}

BNode::BNode(const BNode& other)
	: BStatable(), fPath(other.fPath), fStat(other.fStat), fStatus(other.fStatus),
	  fAttrCursor(0), fAttrListed(false), fListedTypesRecord(-1), fNoTypesRecord(false)
{
}

BNode& BNode::operator=(const BNode& other)
{
	if (this != &other) {
		fPath = other.fPath;
		fStat = other.fStat;
		fStatus = other.fStatus;
		fAttrNames.clear();
		fAttrCursor = 0;
		fAttrListed = false;
		fListedTypesRecord = -1;
		fNoTypesRecord = false;
	}
	return *this;
}

BNode::~BNode() = default;

status_t BNode::SetToPath(const std::string& absolutePath, bool traverse)
{
	Unset();
	std::string path;
	struct stat st;
	status_t status = platform::entry_path(absolutePath.c_str(), traverse, &path, &st);
	if (status != B_OK)
		return fStatus = status;
	fPath = std::move(path);
	fStat = st;
	return fStatus = B_OK;
}

status_t BNode::SetTo(const entry_ref* ref)
{
	return SetTo(ref, nullptr);
}

status_t BNode::SetTo(const entry_ref* ref, BRefFolderCheck* folders)
{
	Unset();
	std::string path;
	struct stat st;
	status_t status = platform::ref_entry_path(ref, true, &path, &st, folders);
	if (status != B_OK)
		return fStatus = status;
	fPath = std::move(path);
	fStat = st;
	return fStatus = B_OK;
}

status_t BNode::SetTo(const BEntry* entry)
{
	if (entry == nullptr || entry->InitCheck() != B_OK) {
		Unset();
		return fStatus = entry == nullptr ? B_BAD_VALUE : entry->InitCheck();
	}
	// The entry's path is resolved already (its parent canonical, its leaf
	// followed or not as the entry was made), so only the node's own stat
	// is taken, fresh, for the file that is there now.
	Unset();
	if (lstat(entry->Path(), &fStat) != 0) {
		status_t status = status_from_errno(errno);
		fStat = {};
		return fStatus = status;
	}
	fPath = entry->Path();
	return fStatus = B_OK;
}

status_t BNode::SetTo(const char* path)
{
	if (path == nullptr) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	return SetToPath(path, true);
}

status_t BNode::SetTo(const BDirectory* dir, const char* path)
{
	if (dir == nullptr || path == nullptr || dir->InitCheck() != B_OK) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	if (path[0] == '/')
		return SetToPath(path, true);
	return SetToPath(std::string(dir->Path()) + "/" + path, true);
}

void BNode::Unset()
{
	fPath.clear();
	fStat = {};
	fStatus = B_NO_INIT;
	fAttrNames.clear();
	fAttrCursor = 0;
	fAttrListed = false;
	fListedTypesRecord = -1;
	fNoTypesRecord = false;
}

status_t BNode::SetInitStatus(status_t status)
{
	Unset();
	fStatus = status;
	return status;
}

status_t BNode::StatablePath(const char** path) const
{
	if (fStatus != B_OK)
		return fStatus;
	*path = fPath.c_str();
	return B_OK;
}

status_t BNode::GetAttrInfo(const char* name, attr_info* info) const
{
	if (fStatus != B_OK)
		return fStatus;
	if (info == nullptr)
		return B_BAD_VALUE;
	std::string xattrName;
	status_t status = full_name(name, &xattrName);
	if (status != B_OK)
		return status;
	std::vector<uint8>& buffer = scratch();
	size_t length;
	status = Xattr::Read(fPath.c_str(), xattrName.c_str(), &buffer, &length);
	if (status != B_OK)
		return status;
	type_code type;
	if (AttributeEncoding::DecodeHeader(buffer.data(), length, &type)) {
		info->type = type;
		info->size = static_cast<off_t>(length - AttributeEncoding::kHeaderSize);
		return B_OK;
	}
	info->size = static_cast<off_t>(length);
	info->type = AttributeEncoding::ImpliedType(buffer.data(), length);
	if (info->type == B_STRING_TYPE)
		return B_OK;
	// An entry left over from an earlier value never types a C string,
	// so only other bytes need the record.
	AttributeEncoding::TypesRecord types;
	if (!fNoTypesRecord && read_types_record(fPath.c_str(), &types) == B_OK
		&& types.Find(xattrName, &type))
		info->type = type;
	return B_OK;
}

ssize_t BNode::ReadAttr(const char* name, type_code, off_t offset, void* buffer,
	size_t length) const
{
	if (fStatus != B_OK)
		return fStatus;
	if (offset < 0 || (buffer == nullptr && length > 0))
		return B_BAD_VALUE;
	std::string xattrName;
	status_t status = full_name(name, &xattrName);
	if (status != B_OK)
		return status;
	std::vector<uint8>& value = scratch();
	size_t valueLength;
	status = Xattr::Read(fPath.c_str(), xattrName.c_str(), &value, &valueLength);
	if (status != B_OK)
		return status;
	const uint8* data = value.data();
	type_code type;
	if (AttributeEncoding::DecodeHeader(data, valueLength, &type)) {
		data += AttributeEncoding::kHeaderSize;
		valueLength -= AttributeEncoding::kHeaderSize;
	}
	if (static_cast<uint64>(offset) >= valueLength)
		return 0;
	size_t count = min_c(length, valueLength - static_cast<size_t>(offset));
	if (count > 0)
		memcpy(buffer, data + offset, count);
	return static_cast<ssize_t>(count);
}

ssize_t BNode::WriteAttr(const char* name, type_code type, off_t offset, const void* buffer,
	size_t length)
{
	if (fStatus != B_OK)
		return fStatus;
	// Values are replaced whole; writing into the middle of one is not
	// something extended attributes can do in one step.
	if (offset != 0)
		return B_NOT_SUPPORTED;
	if (buffer == nullptr && length > 0)
		return B_BAD_VALUE;
	std::string xattrName;
	status_t status = full_name(name, &xattrName);
	if (status != B_OK)
		return status;
	const char* path = fPath.c_str();

	if (!AttributeEncoding::StoresBare(type) || AttributeEncoding::LooksHeaded(buffer, length)) {
		std::vector<uint8>& value = scratch();
		value.resize(AttributeEncoding::kHeaderSize + length);
		AttributeEncoding::EncodeHeader(type, AttributeEncoding::Salt(fStat, xattrName.c_str()),
			value.data());
		if (length > 0)
			memcpy(value.data() + AttributeEncoding::kHeaderSize, buffer, length);
		status = Xattr::Write(path, xattrName.c_str(), value.data(), value.size());
		if (status != B_OK)
			return status;
	} else if (AttributeEncoding::ImpliedType(buffer, length) == B_STRING_TYPE) {
		// The common string, a label: its bytes say what it is.
		status = Xattr::Write(path, xattrName.c_str(), buffer, length);
		if (status != B_OK)
			return status;
	} else {
		status = WriteUnimpliedString(path, xattrName, buffer, length);
		if (status != B_OK)
			return status;
	}
	platform::index_note_attr_written(platform::NodeLocation{path, &fStat}, name, type, buffer,
		length);
	return static_cast<ssize_t>(length);
}

status_t BNode::RemoveAttr(const char* name)
{
	if (fStatus != B_OK)
		return fStatus;
	std::string xattrName;
	status_t status = full_name(name, &xattrName);
	if (status != B_OK)
		return status;
	const char* path = fPath.c_str();
	status = Xattr::Remove(path, xattrName.c_str());
	if (status != B_OK)
		return status;
	// A stale entry would give a later foreign value of that name our type.
	AttributeEncoding::TypesRecord types;
	if (!fNoTypesRecord && read_types_record(path, &types) == B_OK && types.Remove(xattrName))
		store_types(path, fStat, types);
	platform::index_note_attr_removed(platform::NodeLocation{path, &fStat}, name);
	return B_OK;
}

status_t BNode::GetNextAttrName(char* buffer)
{
	if (fStatus != B_OK)
		return fStatus;
	if (buffer == nullptr)
		return B_BAD_VALUE;
	if (!fAttrListed) {
		std::vector<std::string> names;
		status_t status = Xattr::List(fPath.c_str(), &names);
		if (status != B_OK)
			return status;
		fAttrNames.clear();
		fListedTypesRecord = 0;
		for (const std::string& full : names) {
			if (full == AttributeEncoding::kTypesRecordName)
				fListedTypesRecord = 1;
			if (full.compare(0, AttributeEncoding::kUserPrefixLength,
					AttributeEncoding::kUserPrefix) != 0
				|| full == AttributeEncoding::kTypesRecordName)
				continue;
			fAttrNames.push_back(full.substr(AttributeEncoding::kUserPrefixLength));
		}
		fAttrListed = true;
	}
	if (fAttrCursor >= fAttrNames.size())
		return B_ENTRY_NOT_FOUND;
	const std::string& next = fAttrNames[fAttrCursor++];
	size_t count = min_c(next.size(), static_cast<size_t>(B_ATTR_NAME_LENGTH - 1));
	memcpy(buffer, next.data(), count);
	buffer[count] = '\0';
	return B_OK;
}

status_t BNode::ListedTypesRecord(bool* present) const
{
	if (fStatus != B_OK || fListedTypesRecord < 0)
		return B_NO_INIT;
	*present = fListedTypesRecord == 1;
	return B_OK;
}

status_t BNode::RewindAttrs()
{
	if (fStatus != B_OK)
		return fStatus;
	fAttrNames.clear();
	fAttrCursor = 0;
	fAttrListed = false;
	return B_OK;
}

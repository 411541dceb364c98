// An attribute's type comes from its header, else from its bytes (a C
// string), else from the file's types record: the same order BNode's
// GetAttrInfo follows.
#include "StoredAttribute.h"

#include <vector>

#include <TypeConstants.h>

#include "Xattr.h"

namespace platform {

status_t read_types_record(const char* path, AttributeEncoding::TypesRecord* types)
{
	std::vector<uint8> record;
	size_t recordLength;
	status_t status = Xattr::Read(path, AttributeEncoding::kTypesRecordName, &record,
		&recordLength);
	if (status == B_OK)
		types->Parse(record.data(), recordLength);
	return status == B_ENTRY_NOT_FOUND ? B_OK : status;
}

status_t read_stored_attribute(const char* path, const std::string& xattrName, type_code* type,
	std::string* bytes)
{
	thread_local std::vector<uint8> buffer;
	size_t length;
	status_t status = Xattr::Read(path, xattrName.c_str(), &buffer, &length);
	if (status != B_OK)
		return status;
	const uint8* data = buffer.data();
	if (AttributeEncoding::DecodeHeader(data, length, type)) {
		bytes->assign(reinterpret_cast<const char*>(data) + AttributeEncoding::kHeaderSize,
			length - AttributeEncoding::kHeaderSize);
		return B_OK;
	}
	bytes->assign(reinterpret_cast<const char*>(data), length);
	*type = AttributeEncoding::ImpliedType(data, length);
	if (*type == B_STRING_TYPE)
		return B_OK;
	// An entry left over from an earlier value never types a C string, so
	// only other bytes need the record.
	AttributeEncoding::TypesRecord types;
	type_code recorded;
	if (read_types_record(path, &types) == B_OK && types.Find(xattrName, &recorded))
		*type = recorded;
	return B_OK;
}

}  // namespace platform

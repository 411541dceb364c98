// Internal: reading an attribute back from its extended attribute with its
// type, as AttributeEncoding stores them, for readers other than BNode's
// own calls (the index store reads the value a write left on the file).
#pragma once

#include <string>

#include <SupportDefs.h>

#include "AttributeEncoding.h"

namespace platform {

// The file's types record; a missing one is an empty record.
status_t read_types_record(const char* path, AttributeEncoding::TypesRecord* types);

// The type and bytes (header stripped) of the extended attribute
// `xattrName` ("user." included) at `path`, never following a final link.
// B_ENTRY_NOT_FOUND when the file has no such attribute (or no longer
// exists).
status_t read_stored_attribute(const char* path, const std::string& xattrName, type_code* type,
	std::string* bytes);

}  // namespace platform

// Internal: the one wrapper around the Linux extended-attribute calls. Every
// call names the file by an absolute path and never follows a final link
// (callers that traverse have resolved the path already), so a node opened
// on a link is the link itself.
#pragma once

#include <string>
#include <vector>

#include <SupportDefs.h>

namespace platform {

class Xattr {
public:
	// Reads the value of `name` (the full name, "user." included) into
	// `buffer`, which is reused and grown as needed; `*length` receives the
	// value's size. The first try uses the buffer as it is and only on
	// ERANGE asks for the size and grows, since the value may change between
	// the two calls.
	static status_t Read(const char* path, const char* name, std::vector<uint8>* buffer,
		size_t* length);
	// Creates or replaces the whole value. A value the file system can't
	// hold gives B_FILE_TOO_LARGE or B_DEVICE_FULL; nothing is cut.
	static status_t Write(const char* path, const char* name, const void* data, size_t size);
	static status_t Remove(const char* path, const char* name);
	// Whether `name` exists on the node `path` leads to with a final link
	// followed: B_OK, or B_ENTRY_NOT_FOUND when the attribute (or the file)
	// is not there. For a probe made before a node is opened; the value is
	// not read.
	static status_t ExistsThroughLinks(const char* path, const char* name);
	// All names of every namespace.
	static status_t List(const char* path, std::vector<std::string>* names);

	// The longest name the kernel takes, prefix included.
	static constexpr size_t kMaxNameLength = 255;
};

}  // namespace platform

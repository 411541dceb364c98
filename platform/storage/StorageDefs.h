// Limits and open modes shared by the storage kit's classes.
#pragma once

#include <fcntl.h>

#include <SupportDefs.h>

enum : int32 {
	B_FILE_NAME_LENGTH = 256,   // a leaf name with its NUL
	B_PATH_NAME_LENGTH = 4096,  // an absolute path with its NUL
	B_ATTR_NAME_LENGTH = 256,   // an attribute name with its NUL
};

// Open modes of BFile::SetTo. The access part is one of the first three;
// the others are flags added to it.
enum : uint32 {
	B_READ_ONLY = 0x0000,
	B_WRITE_ONLY = 0x0001,
	B_READ_WRITE = 0x0002,
	B_ACCESS_MODE_MASK = 0x0003,

	B_CREATE_FILE = 0x0100,     // create the file when it does not exist
	B_ERASE_FILE = 0x0200,      // truncate it to zero bytes
	B_FAIL_IF_EXISTS = 0x0400,  // with B_CREATE_FILE: fail with B_FILE_EXISTS
	B_OPEN_AT_END = 0x0800,     // every write appends
};

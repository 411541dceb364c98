// The flattened form of a BMessage and the item encodings that need more
// than a copy of bytes (refs). Little-endian throughout; the layout is
// described in docs/ARCHITECTURE.md, "Flattened messages".
//
// Parsing never trusts a count or a size beyond the bytes that are really
// there, and nested messages are parsed to a bounded depth, so hostile input
// costs at most a pass over itself.
#pragma once

#include <vector>

#include <sys/types.h>

#include <SupportDefs.h>

class BMessage;
struct entry_ref;

namespace platform {

class MessageFormat {
public:
	static constexpr uint32 kMagic = 0x47534d48;  // "HMSG" as stored
	static constexpr uint16 kVersion = 1;
	static constexpr size_t kHeaderSize = 20;
	static constexpr size_t kTotalSizeOffset = 12;
	// Nesting of message items below the outermost message.
	static constexpr int kMaxDepth = 32;
	static constexpr uint16 kFieldFixedSize = 0x0001;

	// Bytes that Write will produce, or B_BUFFER_OVERFLOW when the message
	// is too large for the format's 32-bit sizes.
	static ssize_t FlattenedSize(const BMessage& message);
	// `buffer` must hold FlattenedSize bytes.
	static void Write(const BMessage& message, char* buffer);

	// Checks a header and gives the total size it records. `size` is what
	// is available (at least kHeaderSize is needed).
	static status_t ReadHeader(const char* data, size_t size, uint32* totalSize);

	// Parses exactly one flattened message of `size` bytes, at nesting
	// `depth`. With `into` NULL it only validates. `into` is changed only
	// on success.
	static status_t Parse(const char* data, size_t size, int depth, BMessage* into);

	// Item form of an entry_ref: device, directory, then name and directory
	// path, each a 32-bit length (0xffffffff for none) and its bytes.
	static status_t EncodeRef(const entry_ref& ref, std::vector<char>* item);
	static status_t DecodeRef(const char* item, size_t size, entry_ref* ref);

	// Checks one item of a field of the given type as it arrived from
	// outside: strings end in a NUL, refs decode, messages parse.
	static status_t ValidateItem(uint32 type, const char* item, size_t size, int depth);
};

}  // namespace platform

// Internal: how an attribute's type code is stored beside its value in Linux
// extended attributes (docs/ARCHITECTURE.md, "Attributes on Linux").
//
// Attribute "X" is the extended attribute "user.X".
// - Strings (B_STRING_TYPE) are stored as exactly the bytes written, so
//   other Linux tools read them as they are. A bare value that is a C
//   string (UTF-8 ending in its only NUL byte) is a string by its bytes
//   alone: writing one, a label, is one system call with nothing beside
//   it. A string that is not a C string gets an entry in the file's types
//   record, "user.huemark.types", which also carries a salt of the file's
//   own and is therefore unique per file.
// - Every other value (MIME strings too) is stored behind a 16-byte header: a magic, the type
//   code and a salt made of the file's inode and the attribute's name. The
//   type travels in the same system call as the value, and no two stored
//   values are byte-identical, neither within a file (an icon and its
//   backup) nor across files (one icon on every file). ext4 shares identical
//   attribute blocks between files and slows down badly on blocks that hold
//   duplicate values; unique values keep each write an ordinary update.
// - Any other value without our header and without an entry in the record
//   was written by another program: it reads as B_RAW_TYPE, bytes
//   untouched.
//
// UTF-8 never contains the byte 0xFF that opens the magic, so a text value
// can be told from a headed one; the rare text value that does start with
// the magic is stored headed instead.
#pragma once

#include <string>
#include <vector>

#include <sys/stat.h>

#include <SupportDefs.h>

namespace platform {

class AttributeEncoding {
public:
	static constexpr size_t kHeaderSize = 16;
	static constexpr const char* kUserPrefix = "user.";
	static constexpr size_t kUserPrefixLength = 5;
	static constexpr const char* kTypesRecordName = "user.huemark.types";

	// Whether values of `type` are stored as their bare bytes.
	static bool StoresBare(type_code type);
	// Whether bare storage would be mistaken for a headed value.
	static bool LooksHeaded(const void* data, size_t size);
	// The type a bare value has without a record entry: B_STRING_TYPE for
	// a C string, B_RAW_TYPE for anything else.
	static type_code ImpliedType(const void* data, size_t size);

	// A salt unique to the node and the attribute name.
	static uint64 Salt(const struct stat& node, const char* name);

	// Writes the header for `type` and `salt` into `out`.
	static void EncodeHeader(type_code type, uint64 salt, uint8* out);
	// The type of a headed value; false when `value` has no header.
	static bool DecodeHeader(const uint8* value, size_t length, type_code* type);

	// The per-file record of the types of bare values.
	class TypesRecord {
	public:
		// Unreadable bytes give an empty record: the worst outcome is that
		// bare values read as B_RAW_TYPE, never that they read wrong.
		void Parse(const uint8* data, size_t length);
		bool Find(const std::string& name, type_code* type) const;
		void Set(const std::string& name, type_code type);
		bool Remove(const std::string& name);
		bool IsEmpty() const { return fEntries.empty(); }
		void Serialize(uint64 salt, std::vector<uint8>* out) const;

	private:
		struct Entry {
			std::string name;
			type_code type;
		};
		std::vector<Entry> fEntries;
	};
};

}  // namespace platform

#include "AttributeEncoding.h"

#include <TypeConstants.h>
#include <Utf8.h>

#include <cstring>

namespace platform {

namespace {

// 0xFF never occurs in UTF-8, so no text value starts like this.
constexpr uint8 kValueMagic[4] = {0xff, 'H', 'm', 0x01};
constexpr uint8 kRecordMagic[4] = {0xff, 'H', 'm', 'T'};

uint64 fnv1a(const char* text)
{
	uint64 hash = 14695981039346656037ull;
	for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
		hash ^= *p;
		hash *= 1099511628211ull;
	}
	return hash;
}

void put32(uint8* out, uint32 value)
{
	for (int i = 0; i < 4; i++)
		out[i] = static_cast<uint8>(value >> (8 * i));
}

void put64(uint8* out, uint64 value)
{
	for (int i = 0; i < 8; i++)
		out[i] = static_cast<uint8>(value >> (8 * i));
}

uint32 get32(const uint8* in)
{
	uint32 value = 0;
	for (int i = 0; i < 4; i++)
		value |= static_cast<uint32>(in[i]) << (8 * i);
	return value;
}

}  // namespace

bool AttributeEncoding::StoresBare(type_code type)
{
	return type == B_STRING_TYPE;
}

bool AttributeEncoding::LooksHeaded(const void* data, size_t size)
{
	return size >= sizeof(kValueMagic) && memcmp(data, kValueMagic, sizeof(kValueMagic)) == 0;
}

type_code AttributeEncoding::ImpliedType(const void* data, size_t size)
{
	const uint8* bytes = static_cast<const uint8*>(data);
	if (size == 0 || bytes[size - 1] != 0)
		return B_RAW_TYPE;
	// Well-formed UTF-8 (the platform's rule, Utf8.h: no overlong forms,
	// surrogates or values past U+10FFFF) without a NUL before the last byte.
	if (memchr(bytes, 0, size - 1) != nullptr || !is_valid_utf8((const char*)bytes, size - 1))
		return B_RAW_TYPE;
	return B_STRING_TYPE;
}

// ext4 finds blocks to share by a hash that is close to an XOR of the
// block's 32-bit words, rotated by 16 bits from one to the next. An icon and
// its equal backup then cancel each other's bytes, and salts that depend on
// the node linearly would cancel their node parts too, giving every file's
// block one hash and each write a walk over all of them. A salt mixed
// through a non-linear finaliser keeps the pair's remainder unique per file.
uint64 AttributeEncoding::Salt(const struct stat& node, const char* name)
{
	uint64 inode = static_cast<uint64>(node.st_ino);
	uint64 device = static_cast<uint64>(node.st_dev);
	uint64 x = fnv1a(name) ^ (inode * 0x9e3779b97f4a7c15ull) ^ (device << 48);
	x ^= x >> 30;
	x *= 0xbf58476d1ce4e5b9ull;
	x ^= x >> 27;
	x *= 0x94d049bb133111ebull;
	x ^= x >> 31;
	return x;
}

void AttributeEncoding::EncodeHeader(type_code type, uint64 salt, uint8* out)
{
	memcpy(out, kValueMagic, sizeof(kValueMagic));
	put32(out + 4, type);
	put64(out + 8, salt);
}

bool AttributeEncoding::DecodeHeader(const uint8* value, size_t length, type_code* type)
{
	if (length < kHeaderSize || memcmp(value, kValueMagic, sizeof(kValueMagic)) != 0)
		return false;
	*type = get32(value + 4);
	return true;
}

// Record layout: magic (4), salt (8), then per entry type (4), name length
// (2, little-endian) and the name's bytes.
void AttributeEncoding::TypesRecord::Parse(const uint8* data, size_t length)
{
	fEntries.clear();
	if (length < 12 || memcmp(data, kRecordMagic, sizeof(kRecordMagic)) != 0)
		return;
	std::vector<Entry> entries;
	size_t at = 12;
	while (at < length) {
		if (length - at < 6)
			return;
		type_code type = get32(data + at);
		size_t nameLength = data[at + 4] | (static_cast<size_t>(data[at + 5]) << 8);
		at += 6;
		if (nameLength == 0 || length - at < nameLength)
			return;
		entries.push_back({std::string(reinterpret_cast<const char*>(data + at), nameLength), type});
		at += nameLength;
	}
	fEntries = std::move(entries);
}

bool AttributeEncoding::TypesRecord::Find(const std::string& name, type_code* type) const
{
	for (const Entry& entry : fEntries) {
		if (entry.name == name) {
			*type = entry.type;
			return true;
		}
	}
	return false;
}

void AttributeEncoding::TypesRecord::Set(const std::string& name, type_code type)
{
	for (Entry& entry : fEntries) {
		if (entry.name == name) {
			entry.type = type;
			return;
		}
	}
	fEntries.push_back({name, type});
}

bool AttributeEncoding::TypesRecord::Remove(const std::string& name)
{
	for (size_t i = 0; i < fEntries.size(); i++) {
		if (fEntries[i].name == name) {
			fEntries.erase(fEntries.begin() + static_cast<std::ptrdiff_t>(i));
			return true;
		}
	}
	return false;
}

void AttributeEncoding::TypesRecord::Serialize(uint64 salt, std::vector<uint8>* out) const
{
	out->assign(12, 0);
	memcpy(out->data(), kRecordMagic, sizeof(kRecordMagic));
	put64(out->data() + 4, salt);
	for (const Entry& entry : fEntries) {
		size_t nameLength = entry.name.size();
		uint8 head[6];
		put32(head, entry.type);
		head[4] = static_cast<uint8>(nameLength & 0xff);
		head[5] = static_cast<uint8>(nameLength >> 8);
		out->insert(out->end(), head, head + 6);
		out->insert(out->end(), entry.name.begin(), entry.name.end());
	}
}

}  // namespace platform

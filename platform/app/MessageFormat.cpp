// Reading and writing flattened messages.
//
// Layout (all integers little-endian):
//   header  magic u32 "HMSG", version u16, flags u16 (0), what u32,
//           total size u32 (header included), field count u32
//   field   type u32, flags u16 (bit 0: fixed size), name length u16,
//           item count u32, name bytes (no terminator), then
//           fixed size:    item size u32, count * item size bytes
//           variable size: count * item size u32, the items' bytes
// Items are stored as they are held in memory: scalars in their own byte
// form, strings with their terminating NUL, refs in the EncodeRef form and
// messages flattened. Only canonical input is accepted (no unknown flags,
// no empty or duplicate fields, sizes that add up exactly), so parsing and
// flattening again gives back the same bytes.
#include "MessageFormat.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string_view>

#include <EntryRef.h>
#include <TypeConstants.h>

#include "Message.h"

static_assert(std::endian::native == std::endian::little,
	"flattened messages and items are stored in host order, which must be little-endian");

namespace platform {

namespace {

constexpr uint32 kNoString = 0xffffffffu;
constexpr size_t kFieldHeaderSize = 12;

void
put32(char*& out, uint32 value)
{
	memcpy(out, &value, 4);
	out += 4;
}


void
put16(char*& out, uint16 value)
{
	memcpy(out, &value, 2);
	out += 2;
}


// A cursor over untrusted bytes: every take checks what is left first.
class Reader {
public:
	Reader(const char* data, size_t size) : fData(data), fLeft(size) {}

	size_t Left() const { return fLeft; }

	bool Take(void* value, size_t size)
	{
		if (size > fLeft)
			return false;
		memcpy(value, fData, size);
		Skip(size);
		return true;
	}

	bool Bytes(const char** bytes, size_t size)
	{
		if (size > fLeft)
			return false;
		*bytes = fData;
		Skip(size);
		return true;
	}

private:
	void Skip(size_t size)
	{
		fData += size;
		fLeft -= size;
	}

	const char* fData;
	size_t fLeft;
};


// Field names must be unique. Messages are mostly small, where comparing
// short hashes of each pair beats building a hash set; large ones are
// sorted instead.
bool
has_duplicates(std::vector<std::string_view>& names)
{
	if (names.size() <= 32) {
		uint64 hashes[32];
		for (size_t i = 0; i < names.size(); i++) {
			uint64 hash = 14695981039346656037ull;
			for (char c : names[i])
				hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
			hashes[i] = hash ^ names[i].size();
			for (size_t j = 0; j < i; j++) {
				if (hashes[j] == hashes[i] && names[j] == names[i])
					return true;
			}
		}
		return false;
	}
	std::sort(names.begin(), names.end());
	return std::adjacent_find(names.begin(), names.end()) != names.end();
}

}  // namespace


ssize_t
MessageFormat::FlattenedSize(const BMessage& message)
{
	uint64 size = kHeaderSize;
	for (const BMessage::Field& field : message.fFields) {
		size += kFieldHeaderSize + field.name.size();
		size += field.fixedSize ? 4 : 4 * static_cast<uint64>(field.Count());
		size += field.ByteCount();
	}
	if (size > std::numeric_limits<uint32>::max() || message.fFields.size() > std::numeric_limits<uint32>::max())
		return B_BUFFER_OVERFLOW;
	return static_cast<ssize_t>(size);
}


void
MessageFormat::Write(const BMessage& message, char* out)
{
	char* start = out;
	put32(out, kMagic);
	put16(out, kVersion);
	put16(out, 0);
	put32(out, message.what);
	char* totalAt = out;
	put32(out, 0);
	put32(out, static_cast<uint32>(message.fFields.size()));

	for (const BMessage::Field& field : message.fFields) {
		put32(out, field.type);
		put16(out, field.fixedSize ? kFieldFixedSize : 0);
		put16(out, static_cast<uint16>(field.name.size()));
		put32(out, static_cast<uint32>(field.Count()));
		memcpy(out, field.name.data(), field.name.size());
		out += field.name.size();
		if (field.fixedSize) {
			put32(out, field.itemSize);
		} else {
			// Only the live items, whose ends count from the removed prefix.
			uint32 previous = static_cast<uint32>(field.headBytes);
			for (size_t i = field.headItems; i < field.ends.size(); i++) {
				put32(out, field.ends[i] - previous);
				previous = field.ends[i];
			}
		}
		if (field.ByteCount() != 0)
			memcpy(out, field.Bytes(), field.ByteCount());
		out += field.ByteCount();
	}
	put32(totalAt, static_cast<uint32>(out - start));
}


status_t
MessageFormat::ReadHeader(const char* data, size_t size, uint32* totalSize)
{
	if (data == nullptr || size < kHeaderSize)
		return B_BAD_DATA;
	uint32 magic;
	uint16 version;
	uint16 flags;
	memcpy(&magic, data, 4);
	memcpy(&version, data + 4, 2);
	memcpy(&flags, data + 6, 2);
	if (magic != kMagic)
		return B_BAD_DATA;
	if (version != kVersion || flags != 0)
		return B_NOT_SUPPORTED;
	uint32 total;
	memcpy(&total, data + kTotalSizeOffset, 4);
	if (total < kHeaderSize)
		return B_BAD_DATA;
	*totalSize = total;
	return B_OK;
}


status_t
MessageFormat::Parse(const char* data, size_t size, int depth, BMessage* into)
{
	if (depth > kMaxDepth)
		return B_BAD_DATA;
	uint32 total;
	status_t status = ReadHeader(data, size, &total);
	if (status != B_OK)
		return status;
	if (total != size)
		return B_BAD_DATA;

	uint32 what;
	uint32 fieldCount;
	memcpy(&what, data + 8, 4);
	memcpy(&fieldCount, data + 16, 4);

	Reader reader(data + kHeaderSize, size - kHeaderSize);
	// Each field takes at least its fixed header, so this bounds the count
	// by the input before anything is reserved for it.
	if (fieldCount > reader.Left() / kFieldHeaderSize)
		return B_BAD_DATA;

	std::vector<BMessage::Field> fields;
	std::vector<std::string_view> names;
	names.reserve(fieldCount);
	if (into != nullptr)
		fields.reserve(fieldCount);

	for (uint32 f = 0; f < fieldCount; f++) {
		uint32 type;
		uint16 flags;
		uint16 nameLength;
		uint32 count;
		const char* name;
		if (!reader.Take(&type, 4) || !reader.Take(&flags, 2) || !reader.Take(&nameLength, 2)
			|| !reader.Take(&count, 4) || !reader.Bytes(&name, nameLength))
			return B_BAD_DATA;
		if ((flags & ~kFieldFixedSize) != 0 || count == 0 || memchr(name, '\0', nameLength) != nullptr)
			return B_BAD_DATA;
		names.emplace_back(name, nameLength);
		bool fixed = (flags & kFieldFixedSize) != 0;

		BMessage::Field field;
		field.type = type;
		field.fixedSize = fixed;
		const char* items = nullptr;
		if (fixed) {
			uint32 itemSize;
			if (!reader.Take(&itemSize, 4) || itemSize == 0)
				return B_BAD_DATA;
			if (count > reader.Left() / itemSize)
				return B_BAD_DATA;
			size_t bytes = static_cast<size_t>(count) * itemSize;
			if (!reader.Bytes(&items, bytes))
				return B_BAD_DATA;
			for (uint32 i = 0; i < count; i++) {
				status = ValidateItem(type, items + static_cast<size_t>(i) * itemSize, itemSize, depth);
				if (status != B_OK)
					return status;
			}
			field.itemSize = itemSize;
			if (into != nullptr)
				field.data.assign(items, items + bytes);
		} else {
			const char* sizes = nullptr;
			if (count > reader.Left() / 4 || !reader.Bytes(&sizes, static_cast<size_t>(count) * 4))
				return B_BAD_DATA;
			uint64 bytes = 0;
			for (uint32 i = 0; i < count; i++) {
				uint32 itemSize;
				memcpy(&itemSize, sizes + static_cast<size_t>(i) * 4, 4);
				bytes += itemSize;
			}
			if (bytes > reader.Left() || !reader.Bytes(&items, static_cast<size_t>(bytes)))
				return B_BAD_DATA;
			if (into != nullptr)
				field.ends.reserve(count);
			uint32 end = 0;
			for (uint32 i = 0; i < count; i++) {
				uint32 itemSize;
				memcpy(&itemSize, sizes + static_cast<size_t>(i) * 4, 4);
				status = ValidateItem(type, items + end, itemSize, depth);
				if (status != B_OK)
					return status;
				end += itemSize;
				if (into != nullptr)
					field.ends.push_back(end);
			}
			if (into != nullptr)
				field.data.assign(items, items + bytes);
		}
		if (into != nullptr) {
			field.name.assign(name, nameLength);
			fields.push_back(std::move(field));
		}
	}
	if (reader.Left() != 0 || has_duplicates(names))
		return B_BAD_DATA;

	if (into != nullptr) {
		into->what = what;
		into->fFields = std::move(fields);
	}
	return B_OK;
}


status_t
MessageFormat::ValidateItem(uint32 type, const char* item, size_t size, int depth)
{
	switch (type) {
		case B_STRING_TYPE:
			// FindString hands out the bytes as a C string, so the only NUL
			// must be the last byte.
			if (size == 0 || item[size - 1] != '\0' || memchr(item, '\0', size - 1) != nullptr)
				return B_BAD_DATA;
			return B_OK;
		case B_REF_TYPE:
			return DecodeRef(item, size, nullptr);
		case B_MESSAGE_TYPE:
			return Parse(item, size, depth + 1, nullptr);
		default:
			return B_OK;
	}
}


status_t
MessageFormat::EncodeRef(const entry_ref& ref, std::vector<char>* item)
{
	const char* path = ref.directory_path();
	size_t nameLength = ref.name != nullptr ? strlen(ref.name) : 0;
	size_t pathLength = path != nullptr ? strlen(path) : 0;
	if (nameLength >= kNoString || pathLength >= kNoString)
		return B_NAME_TOO_LONG;
	// A name is one path component; a slash would make a ref reach outside
	// the directory it names.
	if (ref.name != nullptr && strchr(ref.name, '/') != nullptr)
		return B_BAD_VALUE;

	item->resize(4 + 8 + 4 + nameLength + 4 + pathLength);
	char* out = item->data();
	put32(out, static_cast<uint32>(ref.device));
	memcpy(out, &ref.directory, 8);
	out += 8;
	put32(out, ref.name != nullptr ? static_cast<uint32>(nameLength) : kNoString);
	memcpy(out, ref.name != nullptr ? ref.name : "", nameLength);
	out += nameLength;
	put32(out, path != nullptr ? static_cast<uint32>(pathLength) : kNoString);
	memcpy(out, path != nullptr ? path : "", pathLength);
	return B_OK;
}


status_t
MessageFormat::DecodeRef(const char* item, size_t size, entry_ref* ref)
{
	Reader reader(item, size);
	int32 device;
	int64 directory;
	uint32 nameLength;
	uint32 pathLength;
	const char* name = nullptr;
	const char* path = nullptr;
	if (!reader.Take(&device, 4) || !reader.Take(&directory, 8) || !reader.Take(&nameLength, 4))
		return B_BAD_DATA;
	if (nameLength != kNoString && !reader.Bytes(&name, nameLength))
		return B_BAD_DATA;
	if (!reader.Take(&pathLength, 4))
		return B_BAD_DATA;
	if (pathLength != kNoString && !reader.Bytes(&path, pathLength))
		return B_BAD_DATA;
	if (reader.Left() != 0)
		return B_BAD_DATA;
	if (name != nullptr && (memchr(name, '\0', nameLength) != nullptr || memchr(name, '/', nameLength) != nullptr))
		return B_BAD_DATA;
	if (path != nullptr && (pathLength == 0 || path[0] != '/' || memchr(path, '\0', pathLength) != nullptr))
		return B_BAD_DATA;
	if (ref == nullptr)
		return B_OK;

	entry_ref decoded(device, directory, nullptr);
	if (name != nullptr) {
		std::string copy(name, nameLength);
		if (decoded.set_name(copy.c_str()) != B_OK)
			return B_NO_MEMORY;
	}
	if (path != nullptr) {
		std::string copy(path, pathLength);
		status_t status = decoded.set_directory_path(copy.c_str());
		if (status != B_OK)
			return status;
	}
	*ref = decoded;
	return B_OK;
}

}  // namespace platform

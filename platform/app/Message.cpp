// BMessage fields: adding, removing, inspecting and flattening. Finding
// items lives in MessageFind.cpp, replacing them in MessageReplace.cpp, the
// flattened form in MessageFormat.cpp and printing in MessagePrinter.cpp.
//
// Points and rects are copied as the bytes of their floats. Their headers
// are used here for the layout only (no member functions), so the app kit
// takes the interface folder as a private include path and links nothing
// from the graphics kit.
#include "Message.h"

#include <cstring>
#include <limits>
#include <type_traits>

#include <DataIO.h>
#include <EntryRef.h>
#include <String.h>

#include <Point.h>
#include <Rect.h>

#include "MessageFormat.h"
#include "MessagePrinter.h"

using platform::MessageFormat;

// Stores a message as a list of named fields and turns it into bytes and back. The typed Add
// methods reduce their value to raw bytes and meet in AddData, which finds or creates the field,
// checks type and size, and appends. Removing items works on the field's storage, except that a
// field's last item takes the whole field with it. Flattening measures first and then writes into
// a buffer of that size; unflattening reads the header for the total before parsing the rest.
// Pointers to fields, names and items lead into this storage and do not outlast changes to it.
static_assert(sizeof(BPoint) == 2 * sizeof(float) && std::is_trivially_copyable_v<BPoint>);
// AddPoint and AddRect pass sizeof of the object as the item size, so padding or an extra member
// would end up in the stored item. With 4-byte floats a point is 8 bytes and a rect 16.
static_assert(sizeof(BRect) == 4 * sizeof(float) && std::is_trivially_copyable_v<BRect>);


BMessage::Field::Field(const Field& other)
	: name(other.name),
	  type(other.type),
	  fixedSize(other.fixedSize),
	  itemSize(other.itemSize)
{
	// headBytes and headItems keep their default of 0, so the copy starts without a removed prefix
	// and its ends must be rebased. With ends {3, 5, 9}, headItems 1 and headBytes 3, the copy
	// gets 6 bytes and ends {2, 6}.
	data.assign(other.Bytes(), other.Bytes() + other.ByteCount());
	if (!fixedSize) {
		ends.reserve(other.ends.size() - other.headItems);
		for (size_t i = other.headItems; i < other.ends.size(); i++)
			ends.push_back(static_cast<uint32>(other.ends[i] - other.headBytes));
	}
}


BMessage::Field&
BMessage::Field::operator=(const Field& other)
{
	// The copy is built first and then moved in, so a failed allocation leaves this field as it
	// was.
	if (this != &other)
		*this = Field(other);
	return *this;
}


int32
BMessage::Field::Count() const
{
	// The test for 0 guards the division for a field whose item size has not been set.
	if (fixedSize)
		return itemSize == 0 ? 0 : static_cast<int32>(ByteCount() / itemSize);
	return static_cast<int32>(ends.size() - headItems);
}


void
BMessage::Field::Item(int32 index, const char** item, uint32* size) const
{
	if (fixedSize) {
		*item = Bytes() + static_cast<size_t>(index) * itemSize;
		*size = itemSize;
	} else {
		size_t at = headItems + static_cast<size_t>(index);
		// Only ends are recorded, so an item starts where the one before it ended; the first live
		// item has no live predecessor and starts at headBytes. With ends {3, 5, 9}, headItems 1
		// and headBytes 3, item 0 is bytes 3 to 5 and item 1 is bytes 5 to 9.
		uint32 start = index == 0 ? static_cast<uint32>(headBytes) : ends[at - 1];
		*item = data.data() + start;
		*size = ends[at] - start;
	}
}


void
BMessage::Field::Remove(int32 index)
{
	const char* item;
	uint32 size;
	Item(index, &item, &size);
	// Variable items of 3, 2 and 4 bytes show when the prefix goes. After the first removal 3 + 4
	// = 7 bytes are dropped against 6 + 8 = 14 live, so nothing moves. After the second, 5 + 8 =
	// 13 are dropped against 4 + 4 = 8 live, and Compact leaves ends {4}.
	if (index == 0) {
		headBytes += size;
		if (!fixedSize)
			headItems++;
		// Room is counted with the item ends, so a field of many empty
		// items also gives its prefix back.
		size_t dropped = headBytes + headItems * sizeof(uint32);
		size_t live = ByteCount() + (ends.size() - headItems) * sizeof(uint32);
		if (dropped > live)
			Compact();
		return;
	}

	// Any other item is cut out physically, and a prefix already dropped stays in place. The
	// offset is taken from the physical start of the data, because Item's pointer already includes
	// the prefix.
	size_t start = static_cast<size_t>(item - data.data());
	data.erase(data.begin() + static_cast<ptrdiff_t>(start),
		data.begin() + static_cast<ptrdiff_t>(start + size));
	if (!fixedSize) {
		size_t at = headItems + static_cast<size_t>(index);
		ends.erase(ends.begin() + static_cast<ptrdiff_t>(at));
		// The later items have moved down by the removed size, so their ends must follow. Removing
		// item 1 from ends {3, 5, 9} leaves {3, 9}, which becomes {3, 7}.
		for (size_t i = at; i < ends.size(); i++)
			ends[i] -= size;
	}
}


void
BMessage::Field::Compact()
{
	if (headBytes == 0 && headItems == 0)
		return;
	// The head counters are reset last because both the erasing and the rebasing of the ends need
	// their old values. Pointers obtained from Item are no longer valid after this.
	data.erase(data.begin(), data.begin() + static_cast<ptrdiff_t>(headBytes));
	ends.erase(ends.begin(), ends.begin() + static_cast<ptrdiff_t>(headItems));
	for (uint32& end : ends)
		end -= static_cast<uint32>(headBytes);
	headBytes = 0;
	headItems = 0;
}


BMessage::BMessage()
	: what(0)
{
}


BMessage::BMessage(uint32 what_)
	: what(what_)
{
}


// Fields are copied through Field's own copy operations, so the copy shares no storage with the
// original.
BMessage::BMessage(const BMessage& other) = default;
BMessage& BMessage::operator=(const BMessage& other) = default;
BMessage::~BMessage() = default;


BMessage::Field*
BMessage::_FindField(const char* name)
{
	// A linear search for the first match; AddData creates a field only when this finds none, so
	// it never adds a second field of the same name. The name must not be null, and the result is
	// valid only until the list of fields changes.
	for (Field& field : fFields) {
		if (field.name == name)
			return &field;
	}
	return nullptr;
}


const BMessage::Field*
BMessage::_FindField(const char* name) const
{
	// Casting const away is sound here because the other overload only searches, and the result
	// becomes const again on return.
	return const_cast<BMessage*>(this)->_FindField(name);
}


// #pragma mark - Inspection


status_t
BMessage::GetInfo(const char* name, type_code* typeFound, int32* countFound, bool* fixedSize) const
{
	if (name == nullptr)
		return B_BAD_VALUE;
	const Field* field = _FindField(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	// The out values are written only once the field is known to exist, so a failure leaves them
	// untouched.
	if (typeFound != nullptr)
		*typeFound = field->type;
	if (countFound != nullptr)
		*countFound = field->Count();
	if (fixedSize != nullptr)
		*fixedSize = field->fixedSize;
	return B_OK;
}


status_t
BMessage::GetInfo(type_code type, int32 index, const char** nameFound, type_code* typeFound,
	int32* countFound) const
{
	if (index < 0)
		return B_BAD_INDEX;
	int32 seen = 0;
	for (const Field& field : fFields) {
		if (type != B_ANY_TYPE && field.type != type)
			continue;
		// The index counts matching fields only. With fields of type int32, string, int32, asking
		// for int32 at index 1 gives the third field.
		if (seen++ != index)
			continue;
		// The name is not copied: it points into the field and is lost when the field is removed
		// or the list is rearranged.
		if (nameFound != nullptr)
			*nameFound = field.name.c_str();
		if (typeFound != nullptr)
			*typeFound = field.type;
		if (countFound != nullptr)
			*countFound = field.Count();
		return B_OK;
	}
	// Asking past the last field of a type that exists is a bad index;
	// asking for a type no field has is a bad type.
	return seen > 0 ? B_BAD_INDEX : B_BAD_TYPE;
}


status_t
BMessage::GetInfo(type_code type, int32 index, char** nameFound, type_code* typeFound,
	int32* countFound) const
{
	const char* name = nullptr;
	status_t status = GetInfo(type, index, &name, typeFound, countFound);
	// The result still points at the field's own name, so the caller must neither change nor free
	// it.
	if (status == B_OK && nameFound != nullptr)
		*nameFound = const_cast<char*>(name);
	return status;
}


int32
BMessage::CountNames(type_code type) const
{
	int32 count = 0;
	for (const Field& field : fFields) {
		if (type == B_ANY_TYPE || field.type == type)
			count++;
	}
	return count;
}


bool
BMessage::IsEmpty() const
{
	return fFields.empty();
}


bool
BMessage::HasData(const char* name, type_code type, int32 index) const
{
	const char* item;
	uint32 size;
	return _FindItem(name, type, index, &item, &size) == B_OK;
}


// #pragma mark - Removal


status_t
BMessage::RemoveData(const char* name, int32 index)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	if (index < 0)
		return B_BAD_INDEX;
	Field* field = _FindField(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	int32 count = field->Count();
	if (index >= count)
		return B_BAD_INDEX;
	// Field::Remove needs at least two items, so the last one goes by dropping the field. A field
	// without items is therefore never left behind here.
	if (count == 1)
		return RemoveName(name);

	field->Remove(index);
	return B_OK;
}


status_t
BMessage::RemoveName(const char* name)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	for (auto it = fFields.begin(); it != fFields.end(); ++it) {
		if (it->name == name) {
			// Erasing invalidates the iterator, so the loop must end here.
			fFields.erase(it);
			return B_OK;
		}
	}
	return B_NAME_NOT_FOUND;
}


status_t
BMessage::MakeEmpty()
{
	// Only the fields go; `what` keeps its value.
	fFields.clear();
	return B_OK;
}


// #pragma mark - Flattening


ssize_t
BMessage::FlattenedSize() const
{
	return MessageFormat::FlattenedSize(*this);
}


status_t
BMessage::Flatten(char* buffer, ssize_t size) const
{
	if (buffer == nullptr || size < 0)
		return B_BAD_VALUE;
	// Write is given no buffer size, so the room must be checked before it is called. A negative
	// result is an error code, not a size.
	ssize_t needed = FlattenedSize();
	if (needed < 0)
		return static_cast<status_t>(needed);
	if (size < needed)
		return B_BUFFER_OVERFLOW;
	MessageFormat::Write(*this, buffer);
	return B_OK;
}


status_t
BMessage::Flatten(BDataIO* stream, ssize_t* size) const
{
	if (stream == nullptr)
		return B_BAD_VALUE;
	ssize_t needed = FlattenedSize();
	if (needed < 0)
		return static_cast<status_t>(needed);
	std::vector<char> buffer(static_cast<size_t>(needed));
	MessageFormat::Write(*this, buffer.data());
	size_t written = 0;
	status_t status = stream->WriteExactly(buffer.data(), buffer.size(), &written);
	// The count is stored even when writing failed, so the caller can see how much WriteExactly
	// reported as written.
	if (size != nullptr)
		*size = static_cast<ssize_t>(written);
	return status;
}


status_t
BMessage::Unflatten(const char* flatBuffer)
{
	uint32 total;
	// No buffer length is known here, so the caller must guarantee a complete header, and after it
	// as many bytes as the header records.
	status_t status = MessageFormat::ReadHeader(flatBuffer, MessageFormat::kHeaderSize, &total);
	if (status != B_OK)
		return status;
	return MessageFormat::Parse(flatBuffer, total, 0, this);
}


status_t
BMessage::Unflatten(const char* flatBuffer, size_t size)
{
	uint32 total;
	status_t status = MessageFormat::ReadHeader(flatBuffer, size, &total);
	if (status != B_OK)
		return status;
	// The buffer may be longer than the message, since Parse is given only the recorded total, but
	// never shorter.
	if (total > size)
		return B_BAD_DATA;
	return MessageFormat::Parse(flatBuffer, total, 0, this);
}


status_t
BMessage::Unflatten(BDataIO* stream)
{
	if (stream == nullptr)
		return B_BAD_VALUE;
	// The header is read on its own because it holds the total, without which the end of the
	// message in the stream is unknown.
	std::vector<char> buffer(MessageFormat::kHeaderSize);
	status_t status = stream->ReadExactly(buffer.data(), buffer.size());
	if (status != B_OK)
		return status == B_ERROR ? B_BAD_DATA : status;
	uint32 total;
	status = MessageFormat::ReadHeader(buffer.data(), buffer.size(), &total);
	if (status != B_OK)
		return status;

	// The header's size is not trusted for the allocation: the buffer grows
	// only as bytes actually arrive, at most doubling each time.
	size_t have = buffer.size();
	while (have < total) {
		// Taking no more than is missing keeps the read from running into whatever follows the
		// message. With 128 KiB read of 1 MiB, the next chunk is 128 KiB; while less than 64 KiB
		// is held, a chunk may be up to 64 KiB.
		size_t chunk = min_c<size_t>(total - have, max_c<size_t>(have, 64 * 1024));
		buffer.resize(have + chunk);
		size_t got = 0;
		status = stream->ReadExactly(buffer.data() + have, chunk, &got);
		if (status != B_OK)
			return status == B_ERROR ? B_BAD_DATA : status;
		have += got;
	}
	return MessageFormat::Parse(buffer.data(), total, 0, this);
}


// #pragma mark - Adding


status_t
BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
	bool isFixedSize, int32 numItems)
{
	// Null data is accepted for an item of zero bytes, which only a variable-size field can hold.
	if (name == nullptr || (data == nullptr && numBytes != 0) || numBytes < 0)
		return B_BAD_VALUE;
	if (strlen(name) > std::numeric_limits<uint16>::max())
		return B_NAME_TOO_LONG;
	// Items of a fixed-size field are counted by dividing its bytes by the item size, so empty
	// items could not be counted.
	if (isFixedSize && numBytes == 0)
		return B_BAD_VALUE;
	if (type == B_STRING_TYPE
		&& MessageFormat::ValidateItem(type, static_cast<const char*>(data), static_cast<size_t>(numBytes), 0) != B_OK)
		return B_BAD_VALUE;
	size_t size = static_cast<size_t>(numBytes);

	if (size > kMaxFieldBytes)
		return B_NO_MEMORY;

	Field* field = _FindField(name);
	if (field == nullptr) {
		Field added;
		added.name = name;
		added.type = type;
		added.fixedSize = isFixedSize;
		added.itemSize = isFixedSize ? static_cast<uint32>(size) : 0;
		// Dividing the limit avoids overflow in numItems * size, and max_c avoids dividing by 0
		// for empty items. A hint of 10 items of 4 bytes reserves 40 bytes; a hint that is too
		// large is ignored, not refused.
		if (numItems > 1 && static_cast<size_t>(numItems) < kMaxFieldBytes / max_c<size_t>(size, 1))
			added.data.reserve(static_cast<size_t>(numItems) * size);
		// Moving keeps the reserved storage, which a copy would lose. The pointer is taken only
		// afterwards, because push_back may relocate all fields.
		fFields.push_back(std::move(added));
		field = &fFields.back();
	} else {
		if (field->type != type)
			return B_BAD_TYPE;
		// For an existing field its own fixedSize counts, not the isFixedSize argument.
		if (field->fixedSize && field->itemSize != size)
			return B_MISMATCHED_VALUES;
		// The limit is on the live items; a removed prefix still held
		// is given back first rather than counted.
		if (size > kMaxFieldBytes - field->data.size()) {
			field->Compact();
			if (size > kMaxFieldBytes - field->data.size())
				return B_NO_MEMORY;
		}
	}
	field->data.insert(field->data.end(), static_cast<const char*>(data),
		static_cast<const char*>(data) + size);
	// The end is the data size after the insertion, so the bytes must go in first; it counts from
	// the physical start, as the other ends do.
	if (!field->fixedSize)
		field->ends.push_back(static_cast<uint32>(field->data.size()));
	return B_OK;
}


status_t BMessage::AddBool(const char* name, bool value)
{
	// Stored as one byte, 0 or 1, independent of how the compiler lays out bool.
	uint8 byte = value ? 1 : 0;
	return AddData(name, B_BOOL_TYPE, &byte, 1, true);
}

// These rely on AddData's default of a fixed-size field, and store the value's bytes as they lie
// in memory.
status_t BMessage::AddInt8(const char* name, int8 value) { return AddData(name, B_INT8_TYPE, &value, sizeof(value)); }
status_t BMessage::AddInt16(const char* name, int16 value) { return AddData(name, B_INT16_TYPE, &value, sizeof(value)); }
status_t BMessage::AddInt32(const char* name, int32 value) { return AddData(name, B_INT32_TYPE, &value, sizeof(value)); }
status_t BMessage::AddInt64(const char* name, int64 value) { return AddData(name, B_INT64_TYPE, &value, sizeof(value)); }
status_t BMessage::AddFloat(const char* name, float value) { return AddData(name, B_FLOAT_TYPE, &value, sizeof(value)); }
status_t BMessage::AddDouble(const char* name, double value) { return AddData(name, B_DOUBLE_TYPE, &value, sizeof(value)); }
status_t BMessage::AddPoint(const char* name, BPoint point) { return AddData(name, B_POINT_TYPE, &point, sizeof(point)); }
status_t BMessage::AddRect(const char* name, BRect rect) { return AddData(name, B_RECT_TYPE, &rect, sizeof(rect)); }
// Stores the address itself, not what it points to, so the item does not keep the target alive.
status_t BMessage::AddPointer(const char* name, const void* pointer) { return AddData(name, B_POINTER_TYPE, &pointer, sizeof(pointer)); }


status_t
BMessage::AddString(const char* name, const char* string)
{
	if (string == nullptr)
		return B_BAD_VALUE;
	// The terminating NUL is part of the item, so "ab" takes 3 bytes and an empty string 1.
	// Strings differ in length, hence a variable-size field.
	return AddData(name, B_STRING_TYPE, string, static_cast<ssize_t>(strlen(string) + 1), false);
}


status_t
BMessage::AddString(const char* name, const BString& string)
{
	return AddData(name, B_STRING_TYPE, string.String(), string.Length() + 1, false);
}


status_t
BMessage::AddRef(const char* name, const entry_ref* ref)
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	std::vector<char> item;
	status_t status = MessageFormat::EncodeRef(*ref, &item);
	if (status != B_OK)
		return status;
	return AddData(name, B_REF_TYPE, item.data(), static_cast<ssize_t>(item.size()), false);
}


status_t
BMessage::AddMessage(const char* name, const BMessage* message)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	// The nested message is stored as a flattened snapshot, so later changes to it do not show
	// here. The bytes are complete before any field is touched, so a message can even be added to
	// itself.
	ssize_t size = message->FlattenedSize();
	if (size < 0)
		return static_cast<status_t>(size);
	std::vector<char> item(static_cast<size_t>(size));
	MessageFormat::Write(*message, item.data());
	// Refuse nesting that Unflatten would refuse, so whatever is built can
	// also be read back.
	if (MessageFormat::Parse(item.data(), item.size(), 1, nullptr) != B_OK)
		return B_BAD_VALUE;
	return AddData(name, B_MESSAGE_TYPE, item.data(), size, false);
}


void
BMessage::PrintToStream() const
{
	platform::MessagePrinter::Print(*this, stdout, 0);
}

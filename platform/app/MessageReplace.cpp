// Replacing items of existing fields: same type, an existing index, and for
// fixed-size fields the same item size.
#include "Message.h"

#include <cstring>

#include <EntryRef.h>
#include <String.h>

#include <Point.h>
#include <Rect.h>

#include "MessageFormat.h"

using platform::MessageFormat;


// #pragma mark - Replacing


status_t
BMessage::_Replace(const char* name, type_code type, int32 index, const void* data, uint32 size)
{
	// Null data is accepted with size 0, which is how a variable-size item can be made empty.
	if (name == nullptr || (data == nullptr && size != 0))
		return B_BAD_VALUE;
	Field* field = _FindField(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	// Compared directly, so B_ANY_TYPE is no wildcard here as it is in _FindItem.
	if (field->type != type)
		return B_BAD_TYPE;
	if (index < 0 || index >= field->Count())
		return B_BAD_INDEX;
	// Keeps what FindString relies on: a single NUL, in the last byte. The test runs before
	// anything is changed.
	if (type == B_STRING_TYPE
		&& MessageFormat::ValidateItem(type, static_cast<const char*>(data), size, 0) != B_OK)
		return B_BAD_VALUE;
	const char* item;
	uint32 oldSize;
	field->Item(index, &item, &oldSize);
	if (field->fixedSize) {
		// Items of a fixed-size field share one itemSize, so another size would misplace those
		// that follow.
		if (size != field->itemSize)
			return B_MISMATCHED_VALUES;
		// Item gives a const pointer; its offset is applied to the writable storage. Nothing
		// moves, so no other item is affected.
		memcpy(field->data.data() + (item - field->data.data()), data, size);
		return B_OK;
	}
	// The first test keeps the unsigned subtraction from wrapping. Only the growth counts: going
	// from 4 to 10 bytes needs room for 6.
	if (size > oldSize && size - oldSize > kMaxFieldBytes - field->data.size()) {
		// The limit is on the live items: give back a removed prefix first.
		field->Compact();
		// Compacting moves the bytes, so the earlier pointer is stale. The index still holds,
		// since it counts live items.
		field->Item(index, &item, &oldSize);
		if (size - oldSize > kMaxFieldBytes - field->data.size())
			return B_NO_MEMORY;
	}
	// Offsets in `ends` count from the storage's physical start, so the
	// item's own offset is used as it is.
	size_t start = static_cast<size_t>(item - field->data.data());
	// `start` is kept as an offset because erase and insert invalidate iterators; the insert
	// position is worked out anew from it.
	auto at = field->data.begin() + static_cast<ptrdiff_t>(start);
	field->data.erase(at, at + oldSize);
	field->data.insert(field->data.begin() + static_cast<ptrdiff_t>(start),
		static_cast<const char*>(data), static_cast<const char*>(data) + size);
	// This item's end and all later ones shift by the change in size. With ends 4, 9, 12 and no
	// removed prefix, replacing item 1 (5 bytes) by 2 bytes gives 4, 6, 9.
	for (size_t i = field->headItems + static_cast<size_t>(index); i < field->ends.size(); i++)
		field->ends[i] = field->ends[i] - oldSize + size;
	return B_OK;
}


status_t
BMessage::ReplaceData(const char* name, type_code type, int32 index, const void* data,
	ssize_t numBytes)
{
	// Must precede the cast to uint32, which would turn -1 into 4294967295.
	if (numBytes < 0 || static_cast<size_t>(numBytes) > kMaxFieldBytes)
		return B_BAD_VALUE;
	return _Replace(name, type, index, data, static_cast<uint32>(numBytes));
}


status_t
BMessage::ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes)
{
	return ReplaceData(name, type, 0, data, numBytes);
}


status_t
BMessage::ReplaceBool(const char* name, int32 index, bool value)
{
	// Stored as exactly one byte, 0 or 1, the size FindBool asks for.
	uint8 byte = value ? 1 : 0;
	return _Replace(name, B_BOOL_TYPE, index, &byte, 1);
}


status_t BMessage::ReplaceBool(const char* name, bool value) { return ReplaceBool(name, 0, value); }


// `value` is a by-value parameter, so its address is good for the length of the call, and _Replace
// copies from it before returning.
#define REPLACE_FIXED(Name, Type, TypeCode) \
	status_t BMessage::Replace##Name(const char* name, int32 index, Type value) \
	{ \
		return _Replace(name, TypeCode, index, &value, sizeof(value)); \
	} \
	status_t BMessage::Replace##Name(const char* name, Type value) \
	{ \
		return Replace##Name(name, 0, value); \
	}

// For Pointer, the stored item is the address itself, not what it points to.
REPLACE_FIXED(Int8, int8, B_INT8_TYPE)
REPLACE_FIXED(Int16, int16, B_INT16_TYPE)
REPLACE_FIXED(Int32, int32, B_INT32_TYPE)
REPLACE_FIXED(Int64, int64, B_INT64_TYPE)
REPLACE_FIXED(Float, float, B_FLOAT_TYPE)
REPLACE_FIXED(Double, double, B_DOUBLE_TYPE)
REPLACE_FIXED(Point, BPoint, B_POINT_TYPE)
REPLACE_FIXED(Rect, BRect, B_RECT_TYPE)
REPLACE_FIXED(Pointer, const void*, B_POINTER_TYPE)
#undef REPLACE_FIXED


status_t
BMessage::ReplaceString(const char* name, int32 index, const char* string)
{
	if (string == nullptr)
		return B_BAD_VALUE;
	// The terminator is part of the item, so "abc" is stored as 4 bytes.
	return _Replace(name, B_STRING_TYPE, index, string, static_cast<uint32>(strlen(string) + 1));
}


status_t BMessage::ReplaceString(const char* name, const char* string) { return ReplaceString(name, 0, string); }
status_t BMessage::ReplaceString(const char* name, int32 index, const BString& string) { return ReplaceString(name, index, string.String()); }
status_t BMessage::ReplaceString(const char* name, const BString& string) { return ReplaceString(name, 0, string.String()); }


status_t
BMessage::ReplaceRef(const char* name, int32 index, const entry_ref* ref)
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	// Encoding comes first, so a ref it refuses, such as one with a slash in its name, leaves the
	// field untouched.
	std::vector<char> item;
	status_t status = MessageFormat::EncodeRef(*ref, &item);
	if (status != B_OK)
		return status;
	return _Replace(name, B_REF_TYPE, index, item.data(), static_cast<uint32>(item.size()));
}


status_t BMessage::ReplaceRef(const char* name, const entry_ref* ref) { return ReplaceRef(name, 0, ref); }


status_t
BMessage::ReplaceMessage(const char* name, int32 index, const BMessage* message)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	// A scratch message does the flattening: AddMessage stores the item form in its field, whose
	// bytes are then copied over the old item. The name "m" stays inside the holder, which must
	// outlive the _Replace call because `field` refers into it.
	BMessage holder;
	status_t status = holder.AddMessage("m", message);
	if (status != B_OK)
		return status;
	const Field& field = holder.fFields.front();
	return _Replace(name, B_MESSAGE_TYPE, index, field.Bytes(), static_cast<uint32>(field.ByteCount()));
}


status_t BMessage::ReplaceMessage(const char* name, const BMessage* message) { return ReplaceMessage(name, 0, message); }

// Finding items: by name, type and index, with the statuses callers test
// (B_NAME_NOT_FOUND, B_BAD_TYPE, B_BAD_INDEX) and out values left alone on
// failure.
#include "Message.h"

#include <cstring>

#include <EntryRef.h>
#include <String.h>

#include <Point.h>
#include <Rect.h>

#include "MessageFormat.h"

using platform::MessageFormat;


// #pragma mark - Finding


status_t
BMessage::_FindItem(const char* name, type_code type, int32 index, const char** item,
	uint32* size) const
{
	// The order of the tests decides which status a caller sees: a null name first, then a missing
	// field, a wrong type and last a bad index. An absent name asked for with index -1 therefore
	// gives B_NAME_NOT_FOUND, not B_BAD_INDEX.
	if (name == nullptr)
		return B_BAD_VALUE;
	const Field* field = _FindField(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	// B_ANY_TYPE skips the type test, so a FindData caller can read a field whose type it does not
	// know. The typed finders pass their own code and get B_BAD_TYPE instead of a conversion.
	if (type != B_ANY_TYPE && field->type != type)
		return B_BAD_TYPE;
	// With three items, index 2 is the last one that passes; 3 and -1 both end here.
	if (index < 0 || index >= field->Count())
		return B_BAD_INDEX;
	// The pointer handed back leads into the field's own storage. Replacing an item of that field
	// can move or rewrite those bytes, so a caller must not keep the pointer across such a change.
	field->Item(index, item, size);
	return B_OK;
}


// Scalars: the item must have exactly the value's size, or it was added
// through AddData with another layout and cannot be read as this type.
status_t
BMessage::_FindFixed(const char* name, type_code type, int32 index, void* value, uint32 size) const
{
	const char* item;
	uint32 itemSize;
	status_t status = _FindItem(name, type, index, &item, &itemSize);
	if (status != B_OK)
		return status;
	if (itemSize != size)
		return B_BAD_DATA;
	// Copying bytes asks nothing of the item's alignment, and since it comes after both tests, a
	// failure leaves the caller's value as it was.
	memcpy(value, item, size);
	return B_OK;
}


// Gives out a borrowed pointer into the field, not a copy. No size or content is checked here; the
// caller judges the bytes by `numBytes`.
status_t
BMessage::FindData(const char* name, type_code type, int32 index, const void** data,
	ssize_t* numBytes) const
{
	if (data == nullptr)
		return B_BAD_VALUE;
	const char* item;
	uint32 size;
	status_t status = _FindItem(name, type, index, &item, &size);
	if (status != B_OK)
		return status;
	*data = item;
	// The size is optional, for callers that already know the layout.
	if (numBytes != nullptr)
		*numBytes = static_cast<ssize_t>(size);
	return B_OK;
}


status_t
BMessage::FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const
{
	return FindData(name, type, 0, data, numBytes);
}


status_t
BMessage::FindBool(const char* name, int32 index, bool* value) const
{
	if (value == nullptr)
		return B_BAD_VALUE;
	// The item is read as a byte and then compared with zero, so a stored 2 still gives a proper
	// true. Copying such a byte straight into a bool would be undefined behaviour.
	uint8 byte;
	status_t status = _FindFixed(name, B_BOOL_TYPE, index, &byte, 1);
	if (status == B_OK)
		*value = byte != 0;
	return status;
}


// Generates an indexed finder and a short form that reads item 0. sizeof(Type) is the exact item
// size _FindFixed insists on: FindInt32(name, &v) becomes FindInt32(name, 0, &v), and an item of
// any size but 4 bytes gives B_BAD_DATA.
#define FIND_FIXED(Name, Type, TypeCode) \
	status_t BMessage::Find##Name(const char* name, int32 index, Type* value) const \
	{ \
		if (value == nullptr) \
			return B_BAD_VALUE; \
		return _FindFixed(name, TypeCode, index, value, sizeof(Type)); \
	} \
	status_t BMessage::Find##Name(const char* name, Type* value) const \
	{ \
		return Find##Name(name, 0, value); \
	}

// Bool is absent from this list because its byte is normalised, not copied as it is.
FIND_FIXED(Int8, int8, B_INT8_TYPE)
FIND_FIXED(Int16, int16, B_INT16_TYPE)
FIND_FIXED(Int32, int32, B_INT32_TYPE)
FIND_FIXED(Int64, int64, B_INT64_TYPE)
FIND_FIXED(Float, float, B_FLOAT_TYPE)
FIND_FIXED(Double, double, B_DOUBLE_TYPE)
FIND_FIXED(Point, BPoint, B_POINT_TYPE)
FIND_FIXED(Rect, BRect, B_RECT_TYPE)
FIND_FIXED(Pointer, void*, B_POINTER_TYPE)
#undef FIND_FIXED


status_t BMessage::FindBool(const char* name, bool* value) const { return FindBool(name, 0, value); }


// The string stays owned by the message, with the same lifetime as a pointer from _FindItem.
status_t
BMessage::FindString(const char* name, int32 index, const char** string) const
{
	if (string == nullptr)
		return B_BAD_VALUE;
	const char* item;
	uint32 size;
	status_t status = _FindItem(name, B_STRING_TYPE, index, &item, &size);
	if (status != B_OK)
		return status;
	// The size test must come first, since size - 1 would wrap around for an empty item. The
	// terminator has to lie inside the item, as with "abc" held in 4 bytes, or a reader of the C
	// string would run on past its end.
	if (size == 0 || item[size - 1] != '\0')
		return B_BAD_DATA;
	*string = item;
	return B_OK;
}


status_t BMessage::FindString(const char* name, const char** string) const { return FindString(name, 0, string); }


// Built on the pointer overload, so the terminator check applies here too, and `string` is not
// touched on failure.
status_t
BMessage::FindString(const char* name, int32 index, BString* string) const
{
	if (string == nullptr)
		return B_BAD_VALUE;
	const char* found;
	status_t status = FindString(name, index, &found);
	if (status == B_OK)
		string->SetTo(found);
	return status;
}


status_t BMessage::FindString(const char* name, BString* string) const { return FindString(name, 0, string); }


// Folds every failure into a null result; callers that need the reason use an overload that
// returns a status.
const char*
BMessage::FindString(const char* name, int32 index) const
{
	const char* found = nullptr;
	return FindString(name, index, &found) == B_OK ? found : nullptr;
}


status_t
BMessage::FindRef(const char* name, int32 index, entry_ref* ref) const
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	const char* item;
	uint32 size;
	status_t status = _FindItem(name, B_REF_TYPE, index, &item, &size);
	if (status != B_OK)
		return status;
	// DecodeRef assigns *ref as its last step, so a malformed item leaves the caller's ref
	// unchanged.
	return MessageFormat::DecodeRef(item, size, ref);
}


status_t BMessage::FindRef(const char* name, entry_ref* ref) const { return FindRef(name, 0, ref); }


status_t
BMessage::FindMessage(const char* name, int32 index, BMessage* message) const
{
	if (message == nullptr)
		return B_BAD_VALUE;
	const char* item;
	uint32 size;
	status_t status = _FindItem(name, B_MESSAGE_TYPE, index, &item, &size);
	if (status != B_OK)
		return status;
	// Depth starts at 0 again, so the nesting limit counts from this item. Parse copies the field
	// bytes, which makes `message` independent: changes to it reach the stored item only through
	// ReplaceMessage.
	return MessageFormat::Parse(item, size, 0, message);
}


status_t BMessage::FindMessage(const char* name, BMessage* message) const { return FindMessage(name, 0, message); }


// The Get methods read item 0 and turn any failure into the default. A missing name and a wrong
// type look alike, and GetInt32 on an int64 field gives the default, not a narrowed value. The
// local is left uninitialised because it is read only after B_OK.
bool
BMessage::GetBool(const char* name, bool defaultValue) const
{
	bool value;
	return FindBool(name, &value) == B_OK ? value : defaultValue;
}


int32
BMessage::GetInt32(const char* name, int32 defaultValue) const
{
	int32 value;
	return FindInt32(name, &value) == B_OK ? value : defaultValue;
}


int64
BMessage::GetInt64(const char* name, int64 defaultValue) const
{
	int64 value;
	return FindInt64(name, &value) == B_OK ? value : defaultValue;
}


float
BMessage::GetFloat(const char* name, float defaultValue) const
{
	float value;
	return FindFloat(name, &value) == B_OK ? value : defaultValue;
}


// Returns either a pointer into the message or the caller's own default, so the result must not be
// freed, and its lifetime depends on which one it is.
const char*
BMessage::GetString(const char* name, const char* defaultValue) const
{
	const char* value;
	return FindString(name, &value) == B_OK ? value : defaultValue;
}


// These wrappers only fix the type code; name and index go on to HasData as they came.
bool BMessage::HasBool(const char* name, int32 index) const { return HasData(name, B_BOOL_TYPE, index); }
bool BMessage::HasInt8(const char* name, int32 index) const { return HasData(name, B_INT8_TYPE, index); }
bool BMessage::HasInt16(const char* name, int32 index) const { return HasData(name, B_INT16_TYPE, index); }
bool BMessage::HasInt32(const char* name, int32 index) const { return HasData(name, B_INT32_TYPE, index); }
bool BMessage::HasInt64(const char* name, int32 index) const { return HasData(name, B_INT64_TYPE, index); }
bool BMessage::HasFloat(const char* name, int32 index) const { return HasData(name, B_FLOAT_TYPE, index); }
bool BMessage::HasDouble(const char* name, int32 index) const { return HasData(name, B_DOUBLE_TYPE, index); }
bool BMessage::HasString(const char* name, int32 index) const { return HasData(name, B_STRING_TYPE, index); }
bool BMessage::HasPoint(const char* name, int32 index) const { return HasData(name, B_POINT_TYPE, index); }
bool BMessage::HasRect(const char* name, int32 index) const { return HasData(name, B_RECT_TYPE, index); }
bool BMessage::HasRef(const char* name, int32 index) const { return HasData(name, B_REF_TYPE, index); }
bool BMessage::HasMessage(const char* name, int32 index) const { return HasData(name, B_MESSAGE_TYPE, index); }
bool BMessage::HasPointer(const char* name, int32 index) const { return HasData(name, B_POINTER_TYPE, index); }

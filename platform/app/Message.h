// BMessage: a command code (`what`) and named fields, each holding one or
// more items of one type code. Messages travel between loopers by pointer
// and between processes and into settings files in a flattened byte form of
// our own (see MessageFormat.h and docs/ARCHITECTURE.md).
//
// Not thread-safe: a message belongs to one thread at a time, as a looper's
// current message belongs to the looper's thread.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

#include <SupportDefs.h>
#include <TypeConstants.h>

class BDataIO;
class BPoint;
class BRect;
class BString;
struct entry_ref;
namespace platform { class MessageFormat; class MessagePrinter; }

class BMessage {
public:
	BMessage();
	explicit BMessage(uint32 what);
	BMessage(const BMessage& other);
	BMessage& operator=(const BMessage& other);
	virtual ~BMessage();

	uint32 what;

	// Inspection. Type B_ANY_TYPE matches fields of every type.
	status_t GetInfo(const char* name, type_code* typeFound, int32* countFound = nullptr,
		bool* fixedSize = nullptr) const;
	status_t GetInfo(type_code type, int32 index, const char** nameFound, type_code* typeFound,
		int32* countFound = nullptr) const;
	status_t GetInfo(type_code type, int32 index, char** nameFound, type_code* typeFound,
		int32* countFound = nullptr) const;
	int32 CountNames(type_code type) const;
	bool IsEmpty() const;
	bool HasData(const char* name, type_code type = B_ANY_TYPE, int32 index = 0) const;

	// Prints `what` and every field with its type and items, readably.
	void PrintToStream() const;

	// Removal. Removing the last item of a field removes the field; the
	// items after `index` move down by one.
	status_t RemoveData(const char* name, int32 index = 0);
	status_t RemoveName(const char* name);
	status_t MakeEmpty();

	// Flattening. Unflatten replaces this message's `what` and fields only
	// on success; on failure the message is left as it was.
	ssize_t FlattenedSize() const;
	status_t Flatten(char* buffer, ssize_t size) const;
	status_t Flatten(BDataIO* stream, ssize_t* size = nullptr) const;
	// Trusts the size recorded in the buffer's header; use the sized form
	// for input that did not come from Flatten.
	status_t Unflatten(const char* flatBuffer);
	status_t Unflatten(const char* flatBuffer, size_t size);
	// Reads exactly one flattened message and nothing beyond it.
	status_t Unflatten(BDataIO* stream);

	// Adding. All items of a field have one type; a fixed-size field keeps
	// one item size (B_MISMATCHED_VALUES otherwise). `numItems` is a hint.
	status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
		bool isFixedSize = true, int32 numItems = 1);
	status_t AddBool(const char* name, bool value);
	status_t AddInt8(const char* name, int8 value);
	status_t AddInt16(const char* name, int16 value);
	status_t AddInt32(const char* name, int32 value);
	status_t AddInt64(const char* name, int64 value);
	status_t AddFloat(const char* name, float value);
	status_t AddDouble(const char* name, double value);
	status_t AddString(const char* name, const char* string);
	status_t AddString(const char* name, const BString& string);
	status_t AddPoint(const char* name, BPoint point);
	status_t AddRect(const char* name, BRect rect);
	status_t AddRef(const char* name, const entry_ref* ref);
	status_t AddMessage(const char* name, const BMessage* message);
	status_t AddPointer(const char* name, const void* pointer);

	// Finding. A missing field gives B_NAME_NOT_FOUND, a field of another
	// type B_BAD_TYPE, an index past the items B_BAD_INDEX. On failure the
	// out value is left untouched.
	status_t FindData(const char* name, type_code type, int32 index, const void** data,
		ssize_t* numBytes) const;
	status_t FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const;
	status_t FindBool(const char* name, int32 index, bool* value) const;
	status_t FindBool(const char* name, bool* value) const;
	status_t FindInt8(const char* name, int32 index, int8* value) const;
	status_t FindInt8(const char* name, int8* value) const;
	status_t FindInt16(const char* name, int32 index, int16* value) const;
	status_t FindInt16(const char* name, int16* value) const;
	status_t FindInt32(const char* name, int32 index, int32* value) const;
	status_t FindInt32(const char* name, int32* value) const;
	status_t FindInt64(const char* name, int32 index, int64* value) const;
	status_t FindInt64(const char* name, int64* value) const;
	status_t FindFloat(const char* name, int32 index, float* value) const;
	status_t FindFloat(const char* name, float* value) const;
	status_t FindDouble(const char* name, int32 index, double* value) const;
	status_t FindDouble(const char* name, double* value) const;
	// The pointer stays valid until the field changes or the message dies.
	status_t FindString(const char* name, int32 index, const char** string) const;
	status_t FindString(const char* name, const char** string) const;
	status_t FindString(const char* name, int32 index, BString* string) const;
	status_t FindString(const char* name, BString* string) const;
	// The string item, or NULL when there is none.
	const char* FindString(const char* name, int32 index = 0) const;
	status_t FindPoint(const char* name, int32 index, BPoint* point) const;
	status_t FindPoint(const char* name, BPoint* point) const;
	status_t FindRect(const char* name, int32 index, BRect* rect) const;
	status_t FindRect(const char* name, BRect* rect) const;
	status_t FindRef(const char* name, int32 index, entry_ref* ref) const;
	status_t FindRef(const char* name, entry_ref* ref) const;
	status_t FindMessage(const char* name, int32 index, BMessage* message) const;
	status_t FindMessage(const char* name, BMessage* message) const;
	status_t FindPointer(const char* name, int32 index, void** pointer) const;
	status_t FindPointer(const char* name, void** pointer) const;

	// The item, or `defaultValue` when it cannot be found as that type.
	bool GetBool(const char* name, bool defaultValue) const;
	int32 GetInt32(const char* name, int32 defaultValue) const;
	int64 GetInt64(const char* name, int64 defaultValue) const;
	float GetFloat(const char* name, float defaultValue) const;
	const char* GetString(const char* name, const char* defaultValue) const;

	// Replacing an existing item; the field and index must exist.
	status_t ReplaceData(const char* name, type_code type, int32 index, const void* data,
		ssize_t numBytes);
	status_t ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes);
	status_t ReplaceBool(const char* name, int32 index, bool value);
	status_t ReplaceBool(const char* name, bool value);
	status_t ReplaceInt8(const char* name, int32 index, int8 value);
	status_t ReplaceInt8(const char* name, int8 value);
	status_t ReplaceInt16(const char* name, int32 index, int16 value);
	status_t ReplaceInt16(const char* name, int16 value);
	status_t ReplaceInt32(const char* name, int32 index, int32 value);
	status_t ReplaceInt32(const char* name, int32 value);
	status_t ReplaceInt64(const char* name, int32 index, int64 value);
	status_t ReplaceInt64(const char* name, int64 value);
	status_t ReplaceFloat(const char* name, int32 index, float value);
	status_t ReplaceFloat(const char* name, float value);
	status_t ReplaceDouble(const char* name, int32 index, double value);
	status_t ReplaceDouble(const char* name, double value);
	status_t ReplaceString(const char* name, int32 index, const char* string);
	status_t ReplaceString(const char* name, const char* string);
	status_t ReplaceString(const char* name, int32 index, const BString& string);
	status_t ReplaceString(const char* name, const BString& string);
	status_t ReplacePoint(const char* name, int32 index, BPoint point);
	status_t ReplacePoint(const char* name, BPoint point);
	status_t ReplaceRect(const char* name, int32 index, BRect rect);
	status_t ReplaceRect(const char* name, BRect rect);
	status_t ReplaceRef(const char* name, int32 index, const entry_ref* ref);
	status_t ReplaceRef(const char* name, const entry_ref* ref);
	status_t ReplaceMessage(const char* name, int32 index, const BMessage* message);
	status_t ReplaceMessage(const char* name, const BMessage* message);
	status_t ReplacePointer(const char* name, int32 index, const void* pointer);
	status_t ReplacePointer(const char* name, const void* pointer);

	bool HasBool(const char* name, int32 index = 0) const;
	bool HasInt8(const char* name, int32 index = 0) const;
	bool HasInt16(const char* name, int32 index = 0) const;
	bool HasInt32(const char* name, int32 index = 0) const;
	bool HasInt64(const char* name, int32 index = 0) const;
	bool HasFloat(const char* name, int32 index = 0) const;
	bool HasDouble(const char* name, int32 index = 0) const;
	bool HasString(const char* name, int32 index = 0) const;
	bool HasPoint(const char* name, int32 index = 0) const;
	bool HasRect(const char* name, int32 index = 0) const;
	bool HasRef(const char* name, int32 index = 0) const;
	bool HasMessage(const char* name, int32 index = 0) const;
	bool HasPointer(const char* name, int32 index = 0) const;

	// One named field. Items of a fixed-size field lie back to back in
	// `data`; a variable-size field records where each item ends. Refs and
	// messages are kept in their flattened item form, so flattening the
	// whole message copies bytes and nothing else.
	//
	// Programs consume a batch by removing item 0 again and again, so
	// removing from the front must not move the rest: it only advances a
	// logical start. The field's items are data[headBytes, data.size()) and,
	// for a variable-size field, ends[headItems, ends.size()). Entries of
	// `ends` are offsets into `data` from its physical start, dropped prefix
	// included. Only the live items are observable: Count, Item, Flatten
	// and printing see nothing of the prefix, and a copy takes only the
	// live items. The prefix is given back (Compact) once it takes more
	// room than the live items, which keeps the storage at most about twice
	// the live items and makes each front removal amortised O(1): a
	// compaction moves no more than what was dropped since the last one.
	struct Field {
		std::string name;
		type_code type = 0;
		bool fixedSize = true;
		uint32 itemSize = 0;            // fixed-size fields only
		std::vector<uint32> ends;       // variable-size fields only, one per item
		std::vector<char> data;
		size_t headBytes = 0;           // bytes of `data` before the first live item
		size_t headItems = 0;           // entries of `ends` before the first live item

		Field() = default;
		Field(const Field& other);
		Field& operator=(const Field& other);
		Field(Field&& other) noexcept = default;
		Field& operator=(Field&& other) noexcept = default;

		int32 Count() const;
		void Item(int32 index, const char** item, uint32* size) const;
		// The live items' bytes, back to back.
		const char* Bytes() const { return data.data() + headBytes; }
		size_t ByteCount() const { return data.size() - headBytes; }
		// Removes the item at `index` (< Count(), and Count() > 1).
		void Remove(int32 index);
		// Drops the removed prefix from the storage.
		void Compact();
	};

private:
	friend class platform::MessageFormat;
	friend class platform::MessagePrinter;

	Field* _FindField(const char* name);
	const Field* _FindField(const char* name) const;
	status_t _FindItem(const char* name, type_code type, int32 index, const char** item,
		uint32* size) const;
	status_t _FindFixed(const char* name, type_code type, int32 index, void* value,
		uint32 size) const;
	status_t _Replace(const char* name, type_code type, int32 index, const void* data,
		uint32 size);

	// Items and whole fields stay below this, so every size fits the
	// flattened form's 32-bit fields with room for the headers around them.
	static constexpr size_t kMaxFieldBytes = 0x3fffffff;

	std::vector<Field> fFields;
};

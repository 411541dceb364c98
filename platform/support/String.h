// BString: an owned, NUL-terminated byte string with the editing calls the
// programs use. Lengths and offsets count bytes, not characters.
#pragma once

#include <SupportDefs.h>

class BString {
public:
	BString();
	BString(const char* string);
	BString(const char* string, int32 maxLength);
	BString(const BString& other);
	BString(BString&& other) noexcept;
	~BString();

	const char* String() const { return fData != nullptr ? fData : ""; }
	int32 Length() const { return fLength; }
	bool IsEmpty() const { return fLength == 0; }

	BString& operator=(const BString& other);
	BString& operator=(BString&& other) noexcept;
	BString& operator=(const char* string);
	BString& SetTo(const char* string);
	BString& SetTo(const char* string, int32 maxLength);
	BString& SetTo(const BString& other);

	BString& operator+=(const BString& other);
	BString& operator+=(const char* string);
	BString& operator+=(char c);
	BString& Append(const BString& other);
	BString& Append(const char* string);
	BString& Append(const char* string, int32 length);
	BString& Append(char c, int32 count);
	BString& Prepend(const char* string);

	BString& operator<<(const char* string);
	BString& operator<<(const BString& other);
	BString& operator<<(char c);
	BString& operator<<(int32 value);
	BString& operator<<(uint32 value);
	BString& operator<<(int64 value);
	BString& operator<<(uint64 value);
	BString& operator<<(float value);

	// Byte-wise comparisons; NULL compares as the empty string.
	int Compare(const BString& other) const;
	int Compare(const char* string) const;
	int Compare(const char* string, int32 length) const;
	int ICompare(const BString& other) const;
	int ICompare(const char* string) const;
	bool operator==(const BString& other) const;
	bool operator!=(const BString& other) const;
	bool operator<(const BString& other) const;
	bool operator>(const BString& other) const;
	bool operator==(const char* string) const;
	bool operator!=(const char* string) const;

	// Offsets of the first match at or after fromOffset, or B_ERROR.
	int32 FindFirst(const char* string, int32 fromOffset = 0) const;
	int32 FindFirst(const BString& string, int32 fromOffset = 0) const;
	int32 FindFirst(char c, int32 fromOffset = 0) const;
	int32 FindLast(const char* string) const;
	int32 FindLast(char c) const;

	BString& Truncate(int32 newLength);
	BString& Remove(int32 from, int32 length);
	BString& RemoveAll(const char* string);
	BString& ReplaceAll(const char* oldText, const char* newText);
	BString& ReplaceAll(char oldChar, char newChar);
	BString& ToLower();
	BString& ToUpper();
	BString& CopyInto(BString& into, int32 from, int32 length) const;

	char operator[](int32 index) const { return String()[index]; }

private:
	bool _Resize(int32 length);
	BString& _Assign(const char* string, int32 length);
	BString& _Insert(int32 at, const char* string, int32 length);

	char* fData;     // NULL while empty and never allocated
	int32 fLength;
	int32 fCapacity; // bytes allocated, excluding the terminator
};

bool operator==(const char* a, const BString& b);
bool operator!=(const char* a, const BString& b);

// BString keeps its bytes in one heap block with a terminator, so String()
// can hand the block straight to C functions.
#include "String.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

static int32
safe_length(const char* string)
{
	if (string == nullptr)
		return 0;
	size_t length = strlen(string);
	return length > static_cast<size_t>(std::numeric_limits<int32>::max() - 1)
		? std::numeric_limits<int32>::max() - 1 : static_cast<int32>(length);
}


// Length of string, but no more than maxLength, without reading past it:
// the caller's text need not be terminated within maxLength bytes.
static int32
bounded_length(const char* string, int32 maxLength)
{
	if (string == nullptr || maxLength <= 0)
		return 0;
	const void* end = memchr(string, '\0', static_cast<size_t>(maxLength));
	return end == nullptr ? maxLength : static_cast<int32>(static_cast<const char*>(end) - string);
}


BString::BString()
	: fData(nullptr), fLength(0), fCapacity(0)
{
}


BString::BString(const char* string)
	: BString()
{
	_Assign(string, safe_length(string));
}


BString::BString(const char* string, int32 maxLength)
	: BString()
{
	_Assign(string, bounded_length(string, maxLength));
}


BString::BString(const BString& other)
	: BString()
{
	_Assign(other.String(), other.fLength);
}


BString::BString(BString&& other) noexcept
	: fData(std::exchange(other.fData, nullptr)), fLength(std::exchange(other.fLength, 0)),
	  fCapacity(std::exchange(other.fCapacity, 0))
{
}


BString::~BString()
{
	free(fData);
}


bool
BString::_Resize(int32 length)
{
	if (length > fCapacity) {
		// Double so a run of appends stays linear.
		int64 wanted = max_c<int64>(length, static_cast<int64>(fCapacity) * 2);
		wanted = min_c<int64>(wanted, std::numeric_limits<int32>::max() - 1);
		if (wanted < length)
			return false;
		char* grown = static_cast<char*>(realloc(fData, static_cast<size_t>(wanted) + 1));
		if (grown == nullptr)
			return false;
		fData = grown;
		fCapacity = static_cast<int32>(wanted);
	}
	fLength = length;
	if (fData != nullptr)
		fData[length] = '\0';
	return true;
}


BString&
BString::_Assign(const char* string, int32 length)
{
	if (string != nullptr && fData != nullptr && string >= fData && string <= fData + fLength) {
		// Assigning a piece of ourselves: move it down in place.
		memmove(fData, string, static_cast<size_t>(length));
		_Resize(length);
		return *this;
	}
	if (!_Resize(length))
		return *this;
	if (length > 0)
		memcpy(fData, string, static_cast<size_t>(length));
	return *this;
}


BString&
BString::_Insert(int32 at, const char* string, int32 length)
{
	if (length <= 0 || string == nullptr)
		return *this;
	if (length > std::numeric_limits<int32>::max() - 1 - fLength)
		return *this;
	// Copy first: the text may be part of this string and move on resize.
	char* copy = static_cast<char*>(malloc(static_cast<size_t>(length)));
	if (copy == nullptr)
		return *this;
	memcpy(copy, string, static_cast<size_t>(length));
	int32 oldLength = fLength;
	if (_Resize(oldLength + length)) {
		memmove(fData + at + length, fData + at, static_cast<size_t>(oldLength - at));
		memcpy(fData + at, copy, static_cast<size_t>(length));
	}
	free(copy);
	return *this;
}


BString&
BString::operator=(const BString& other)
{
	if (this != &other)
		_Assign(other.String(), other.fLength);
	return *this;
}


BString&
BString::operator=(BString&& other) noexcept
{
	if (this != &other) {
		free(fData);
		fData = std::exchange(other.fData, nullptr);
		fLength = std::exchange(other.fLength, 0);
		fCapacity = std::exchange(other.fCapacity, 0);
	}
	return *this;
}


BString& BString::operator=(const char* string) { return _Assign(string, safe_length(string)); }
BString& BString::SetTo(const char* string) { return _Assign(string, safe_length(string)); }
BString& BString::SetTo(const BString& other) { return *this = other; }


BString&
BString::SetTo(const char* string, int32 maxLength)
{
	return _Assign(string, bounded_length(string, maxLength));
}


BString& BString::operator+=(const BString& other) { return _Insert(fLength, other.String(), other.fLength); }
BString& BString::operator+=(const char* string) { return _Insert(fLength, string, safe_length(string)); }
BString& BString::operator+=(char c) { return _Insert(fLength, &c, 1); }
BString& BString::Append(const BString& other) { return *this += other; }
BString& BString::Append(const char* string) { return *this += string; }
BString& BString::Prepend(const char* string) { return _Insert(0, string, safe_length(string)); }


BString&
BString::Append(const char* string, int32 length)
{
	return _Insert(fLength, string, bounded_length(string, length));
}


BString&
BString::Append(char c, int32 count)
{
	if (count <= 0 || count > std::numeric_limits<int32>::max() - 1 - fLength)
		return *this;
	int32 oldLength = fLength;
	if (_Resize(oldLength + count))
		memset(fData + oldLength, c, static_cast<size_t>(count));
	return *this;
}


BString& BString::operator<<(const char* string) { return *this += string; }
BString& BString::operator<<(const BString& other) { return *this += other; }
BString& BString::operator<<(char c) { return *this += c; }


BString&
BString::operator<<(int32 value)
{
	char buffer[16];
	snprintf(buffer, sizeof(buffer), "%" PRId32, value);
	return *this += buffer;
}


BString&
BString::operator<<(uint32 value)
{
	char buffer[16];
	snprintf(buffer, sizeof(buffer), "%" PRIu32, value);
	return *this += buffer;
}


BString&
BString::operator<<(int64 value)
{
	char buffer[24];
	snprintf(buffer, sizeof(buffer), "%" PRId64, value);
	return *this += buffer;
}


BString&
BString::operator<<(uint64 value)
{
	char buffer[24];
	snprintf(buffer, sizeof(buffer), "%" PRIu64, value);
	return *this += buffer;
}


BString&
BString::operator<<(float value)
{
	char buffer[64];
	snprintf(buffer, sizeof(buffer), "%.2f", static_cast<double>(value));
	return *this += buffer;
}


int
BString::Compare(const char* string) const
{
	return strcmp(String(), string != nullptr ? string : "");
}


int BString::Compare(const BString& other) const { return Compare(other.String()); }


int
BString::Compare(const char* string, int32 length) const
{
	if (length <= 0)
		return 0;
	return strncmp(String(), string != nullptr ? string : "", static_cast<size_t>(length));
}


int
BString::ICompare(const char* string) const
{
	return strcasecmp(String(), string != nullptr ? string : "");
}


int BString::ICompare(const BString& other) const { return ICompare(other.String()); }


// Equality checks the lengths first; strings may hold no embedded NULs, so
// that and a byte comparison decide.
bool
BString::operator==(const BString& other) const
{
	return fLength == other.fLength && memcmp(String(), other.String(), static_cast<size_t>(fLength)) == 0;
}


bool BString::operator!=(const BString& other) const { return !(*this == other); }
bool BString::operator<(const BString& other) const { return Compare(other) < 0; }
bool BString::operator>(const BString& other) const { return Compare(other) > 0; }
bool BString::operator==(const char* string) const { return Compare(string) == 0; }
bool BString::operator!=(const char* string) const { return Compare(string) != 0; }
bool operator==(const char* a, const BString& b) { return b == a; }
bool operator!=(const char* a, const BString& b) { return b != a; }


int32
BString::FindFirst(const char* string, int32 fromOffset) const
{
	if (string == nullptr || fromOffset < 0 || fromOffset > fLength)
		return B_ERROR;
	const char* found = strstr(String() + fromOffset, string);
	return found == nullptr ? B_ERROR : static_cast<int32>(found - String());
}


int32
BString::FindFirst(const BString& string, int32 fromOffset) const
{
	return FindFirst(string.String(), fromOffset);
}


int32
BString::FindFirst(char c, int32 fromOffset) const
{
	if (fromOffset < 0 || fromOffset >= fLength)
		return B_ERROR;
	const void* found = memchr(String() + fromOffset, c, static_cast<size_t>(fLength - fromOffset));
	return found == nullptr ? B_ERROR : static_cast<int32>(static_cast<const char*>(found) - String());
}


int32
BString::FindLast(const char* string) const
{
	if (string == nullptr)
		return B_ERROR;
	int32 length = safe_length(string);
	for (int32 at = fLength - length; at >= 0; at--) {
		if (memcmp(String() + at, string, static_cast<size_t>(length)) == 0)
			return at;
	}
	return B_ERROR;
}


int32
BString::FindLast(char c) const
{
	for (int32 at = fLength - 1; at >= 0; at--) {
		if (fData[at] == c)
			return at;
	}
	return B_ERROR;
}


BString&
BString::Truncate(int32 newLength)
{
	if (newLength >= 0 && newLength < fLength)
		_Resize(newLength);
	return *this;
}


BString&
BString::Remove(int32 from, int32 length)
{
	if (from < 0 || length <= 0 || from >= fLength)
		return *this;
	length = min_c(length, fLength - from);
	memmove(fData + from, fData + from + length, static_cast<size_t>(fLength - from - length));
	_Resize(fLength - length);
	return *this;
}


BString&
BString::RemoveAll(const char* string)
{
	return ReplaceAll(string, "");
}


BString&
BString::ReplaceAll(const char* oldText, const char* newText)
{
	int32 oldLength = safe_length(oldText);
	if (oldLength == 0 || fLength == 0)
		return *this;
	int32 newLength = safe_length(newText);
	// Build the result separately: replacing in place would rescan text
	// that a replacement just inserted.
	BString result;
	int32 from = 0;
	for (int32 at = FindFirst(oldText, 0); at >= 0; at = FindFirst(oldText, from)) {
		result._Insert(result.fLength, String() + from, at - from);
		result._Insert(result.fLength, newText, newLength);
		from = at + oldLength;
	}
	if (from == 0)
		return *this;
	result._Insert(result.fLength, String() + from, fLength - from);
	return *this = std::move(result);
}


BString&
BString::ReplaceAll(char oldChar, char newChar)
{
	for (int32 i = 0; i < fLength; i++) {
		if (fData[i] == oldChar)
			fData[i] = newChar;
	}
	return *this;
}


BString&
BString::ToLower()
{
	for (int32 i = 0; i < fLength; i++)
		fData[i] = static_cast<char>(tolower(static_cast<unsigned char>(fData[i])));
	return *this;
}


BString&
BString::ToUpper()
{
	for (int32 i = 0; i < fLength; i++)
		fData[i] = static_cast<char>(toupper(static_cast<unsigned char>(fData[i])));
	return *this;
}


BString&
BString::CopyInto(BString& into, int32 from, int32 length) const
{
	if (from < 0 || from > fLength || length < 0) {
		into.Truncate(0);
		return into;
	}
	length = min_c(length, fLength - from);
	if (&into == this) {
		BString copy(String() + from, length);
		into = std::move(copy);
	} else {
		into._Assign(String() + from, length);
	}
	return into;
}

// The platform's UTF-8 rule; see Utf8.h.
#include "Utf8.h"

namespace platform {

int32 utf8_character_length(const char* text, const char* end, uint32* code)
{
	if (text >= end)
		return 0;
	const uint8* p = (const uint8*)text;
	uint8 lead = p[0];
	int32 extra;
	uint32 value;
	uint32 minimum;
	if (lead < 0x80) {
		if (code != nullptr)
			*code = lead;
		return 1;
	} else if ((lead & 0xe0) == 0xc0) {
		extra = 1;
		value = lead & 0x1f;
		minimum = 0x80;
	} else if ((lead & 0xf0) == 0xe0) {
		extra = 2;
		value = lead & 0x0f;
		minimum = 0x800;
	} else if ((lead & 0xf8) == 0xf0) {
		extra = 3;
		value = lead & 0x07;
		minimum = 0x10000;
	} else {
		return 0;
	}
	if (end - text <= extra)
		return 0;
	for (int32 i = 1; i <= extra; i++) {
		if (!is_utf8_continuation(p[i]))
			return 0;
		value = (value << 6) | (p[i] & 0x3f);
	}
	if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
		return 0;
	if (code != nullptr)
		*code = value;
	return extra + 1;
}

uint32 next_utf8(const char** p, const char* end)
{
	uint32 code;
	int32 length = utf8_character_length(*p, end, &code);
	if (length == 0) {
		*p += 1;
		return kReplacementCharacter;
	}
	*p += length;
	return code;
}

bool is_valid_utf8(const char* text, size_t length)
{
	const char* end = text + length;
	while (text < end) {
		int32 step = utf8_character_length(text, end);
		if (step == 0)
			return false;
		text += step;
	}
	return true;
}

int32 utf8_next_offset(const char* text, int32 length, int32 offset)
{
	if (offset < 0)
		return 0;
	if (offset >= length)
		return length;
	int32 step = utf8_character_length(text + offset, text + length);
	return offset + (step == 0 ? 1 : step);
}

int32 utf8_previous_offset(const char* text, int32 length, int32 offset)
{
	if (offset <= 0)
		return 0;
	if (offset > length)
		offset = length;
	// Well-formed characters synchronise themselves: the one that ends at
	// `offset`, if any, starts at the only lead byte within four bytes whose
	// character is exactly that long. Otherwise the byte before is a bad one.
	for (int32 back = 2; back <= 4 && offset - back >= 0; back++) {
		if (utf8_character_length(text + offset - back, text + offset) == back)
			return offset - back;
	}
	return offset - 1;
}

int32 utf8_unit_start(const char* text, int32 length, int32 offset)
{
	if (offset <= 0)
		return 0;
	if (offset >= length)
		return length;
	for (int32 back = 1; back <= 3 && offset - back >= 0; back++) {
		if (utf8_character_length(text + offset - back, text + length) > back)
			return offset - back;
	}
	return offset;
}

void append_utf8(std::string* out, uint32 code)
{
	if (code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
		code = kReplacementCharacter;
	if (code < 0x80) {
		*out += (char)code;
	} else if (code < 0x800) {
		*out += (char)(0xc0 | (code >> 6));
		*out += (char)(0x80 | (code & 0x3f));
	} else if (code < 0x10000) {
		*out += (char)(0xe0 | (code >> 12));
		*out += (char)(0x80 | ((code >> 6) & 0x3f));
		*out += (char)(0x80 | (code & 0x3f));
	} else {
		*out += (char)(0xf0 | (code >> 18));
		*out += (char)(0x80 | ((code >> 12) & 0x3f));
		*out += (char)(0x80 | ((code >> 6) & 0x3f));
		*out += (char)(0x80 | (code & 0x3f));
	}
}

}  // namespace platform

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

namespace platform {

namespace {

// Characters that never start a grapheme: they attach to what is before.
bool extends(uint32 c)
{
	static const struct {
		uint32 first, last;
	} kRanges[] = {
		{0x0300, 0x036f}, {0x0483, 0x0489}, {0x0591, 0x05bd}, {0x05bf, 0x05bf}, {0x05c1, 0x05c2},
		{0x05c4, 0x05c5}, {0x05c7, 0x05c7}, {0x0610, 0x061a}, {0x064b, 0x065f}, {0x0670, 0x0670},
		{0x06d6, 0x06dc}, {0x06df, 0x06e4}, {0x06e7, 0x06e8}, {0x06ea, 0x06ed}, {0x0900, 0x0903},
		{0x093a, 0x094f}, {0x0e31, 0x0e31}, {0x0e34, 0x0e3a}, {0x0e47, 0x0e4e}, {0x1ab0, 0x1aff},
		{0x1dc0, 0x1dff}, {0x200c, 0x200d}, {0x20d0, 0x20ff}, {0x3099, 0x309a}, {0xfe00, 0xfe0f},
		{0xfe20, 0xfe2f}, {0x1f3fb, 0x1f3ff}, {0xe0020, 0xe007f}, {0xe0100, 0xe01ef},
	};
	for (const auto& range : kRanges)
		if (c >= range.first && c <= range.last)
			return true;
	return false;
}

bool regional_indicator(uint32 c)
{
	return c >= 0x1f1e6 && c <= 0x1f1ff;
}

}  // namespace

int32 next_grapheme(const char* text, int32 length, int32 offset)
{
	if (offset >= length)
		return length;
	const char* end = text + length;
	const char* p = text + offset;
	uint32 first = next_utf8(&p, end);
	uint32 previous = first;
	bool pairedFlag = false;
	while (p < end) {
		const char* probe = p;
		uint32 c = next_utf8(&probe, end);
		bool joins = extends(c) || previous == 0x200d
			|| (regional_indicator(first) && regional_indicator(c) && !pairedFlag
				&& previous == first);
		if (!joins)
			break;
		if (regional_indicator(c))
			pairedFlag = true;
		previous = c;
		p = probe;
	}
	return (int32)(p - text);
}

int32 previous_grapheme(const char* text, int32 length, int32 offset)
{
	if (offset <= 0)
		return 0;
	// Walk forward from a safe start: the last grapheme boundary before the
	// offset is where the caret goes. The text of a field is short, so the
	// walk from the beginning stays cheap.
	int32 boundary = 0;
	for (int32 at = 0; at < offset && at < length;) {
		int32 next = next_grapheme(text, length, at);
		if (next >= offset)
			return at;
		boundary = next;
		at = next;
	}
	return boundary;
}

}  // namespace platform

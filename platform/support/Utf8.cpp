// The platform's UTF-8 decoder.
#include "Utf8.h"

namespace platform {

uint32 next_utf8(const char** pp, const char* end)
{
	const uint8* p = (const uint8*)*pp;
	uint8 c = *p;
	int32 extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
	if (extra < 0 || (const char*)p + extra >= end) {
		*pp += 1;
		return 0xfffd;
	}
	uint32 code = extra == 0 ? c : c & (0x3f >> extra);
	for (int32 i = 1; i <= extra; i++) {
		if ((p[i] & 0xc0) != 0x80) {
			*pp += 1;
			return 0xfffd;
		}
		code = (code << 6) | (p[i] & 0x3f);
	}
	*pp += extra + 1;
	return code;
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

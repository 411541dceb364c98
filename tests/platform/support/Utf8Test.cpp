// The one UTF-8 rule: what is well formed, how bad bytes decode, how the
// caret steps, and what the encoder writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <Utf8.h>

namespace {

using namespace platform;

struct Case {
	const char* what;
	std::string bytes;
	bool valid;
	std::vector<uint32> decoded;    // one code per unit
	std::vector<int32> boundaries;  // every unit start, then the length
};

const std::vector<Case>& cases()
{
	static const std::vector<Case> table = {
		{"empty", "", true, {}, {0}},
		{"ASCII and NUL", std::string("a\0b", 3), true, {'a', 0, 'b'}, {0, 1, 2, 3}},
		{"two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xa8", true,
			{0xe9, 0x20ac, 0x1f3a8}, {0, 2, 5, 9}},
		{"last scalar value", "\xf4\x8f\xbf\xbf", true, {0x10ffff}, {0, 4}},
		{"past U+10FFFF", "\xf4\x90\x80\x80", false, {0xfffd, 0xfffd, 0xfffd, 0xfffd},
			{0, 1, 2, 3, 4}},
		{"overlong slash", "\xc0\xaf", false, {0xfffd, 0xfffd}, {0, 1, 2}},
		{"overlong three bytes", "\xe0\x80\xaf", false, {0xfffd, 0xfffd, 0xfffd}, {0, 1, 2, 3}},
		{"surrogate", "\xed\xa0\x80", false, {0xfffd, 0xfffd, 0xfffd}, {0, 1, 2, 3}},
		{"cut short at the end", "a\xe2\x80", false, {'a', 0xfffd, 0xfffd}, {0, 1, 2, 3}},
		{"stray continuations", "\x80\x80\x80\x80\x80", false,
			{0xfffd, 0xfffd, 0xfffd, 0xfffd, 0xfffd}, {0, 1, 2, 3, 4, 5}},
		{"F5 to FF", "\xf8\xff" "b", false, {0xfffd, 0xfffd, 'b'}, {0, 1, 2, 3}},
		{"a bad lead before a good character", "\xc3\xc3\xa9", false, {0xfffd, 0xe9}, {0, 1, 3}},
		{"a lead cut by ASCII", "\xe2" "ab", false, {0xfffd, 'a', 'b'}, {0, 1, 2, 3}},
	};
	return table;
}

TEST(Utf8, ValidationDecodingAndCaretStepsFollowOneRule)
{
	for (const Case& c : cases()) {
		SCOPED_TRACE(c.what);
		const char* text = c.bytes.data();
		int32 length = (int32)c.bytes.size();
		EXPECT_EQ(is_valid_utf8(text, c.bytes.size()), c.valid);

		std::vector<uint32> decoded;
		std::vector<int32> starts = {0};
		for (const char* p = text; p < text + length;) {
			decoded.push_back(next_utf8(&p, text + length));
			starts.push_back((int32)(p - text));
		}
		EXPECT_EQ(decoded, c.decoded);
		EXPECT_EQ(starts, c.boundaries) << "decoding units";

		std::vector<int32> forward = {0};
		for (int32 at = 0; at < length;)
			forward.push_back(at = utf8_next_offset(text, length, at));
		EXPECT_EQ(forward, c.boundaries) << "caret to the right";
		std::vector<int32> backward = {length};
		for (int32 at = length; at > 0;)
			backward.insert(backward.begin(), at = utf8_previous_offset(text, length, at));
		EXPECT_EQ(backward, c.boundaries) << "caret to the left";

		// Every byte snaps back to the start of the unit that holds it.
		for (size_t unit = 0; unit + 1 < c.boundaries.size(); unit++) {
			for (int32 at = c.boundaries[unit]; at < c.boundaries[unit + 1]; at++)
				EXPECT_EQ(utf8_unit_start(text, length, at), c.boundaries[unit]) << at;
		}
	}
}

TEST(Utf8, StepsAreClampedToTheText)
{
	const char* text = "\xc3\xa9";
	EXPECT_EQ(utf8_next_offset(text, 2, 2), 2);
	EXPECT_EQ(utf8_next_offset(text, 2, -4), 0);
	EXPECT_EQ(utf8_previous_offset(text, 2, 0), 0);
	EXPECT_EQ(utf8_previous_offset(text, 2, 9), 0);
	EXPECT_EQ(utf8_unit_start(text, 2, 2), 2);
	EXPECT_EQ(utf8_character_length(text, text), 0) << "nothing to read";
}

TEST(Utf8, TheEncoderWritesWellFormedTextOnly)
{
	struct Encoded {
		uint32 code;
		std::string bytes;
	} table[] = {
		{'A', "A"},
		{0x7f, "\x7f"},
		{0x80, "\xc2\x80"},
		{0x7ff, "\xdf\xbf"},
		{0x800, "\xe0\xa0\x80"},
		{0xfffd, "\xef\xbf\xbd"},
		{0x10000, "\xf0\x90\x80\x80"},
		{0x10ffff, "\xf4\x8f\xbf\xbf"},
		{0xd800, "\xef\xbf\xbd"},
		{0x110000, "\xef\xbf\xbd"},
	};
	for (const Encoded& e : table) {
		std::string out;
		append_utf8(&out, e.code);
		EXPECT_EQ(out, e.bytes) << std::hex << e.code;
		EXPECT_TRUE(is_valid_utf8(out.data(), out.size()));
		uint32 back = 0;
		EXPECT_EQ(utf8_character_length(out.data(), out.data() + out.size(), &back),
			(int32)out.size());
		if (e.code <= 0x10ffff && (e.code < 0xd800 || e.code > 0xdfff)) {
			EXPECT_EQ(back, e.code);
		}
	}
}

}  // namespace

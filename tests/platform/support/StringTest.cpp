#include <String.h>

#include <climits>
#include <cstring>

#include <gtest/gtest.h>

TEST(String, EmptyAndNullAreTheEmptyString)
{
	BString empty;
	BString fromNull(static_cast<const char*>(nullptr));
	EXPECT_STREQ(empty.String(), "");
	EXPECT_STREQ(fromNull.String(), "");
	EXPECT_TRUE(empty.IsEmpty());
	EXPECT_EQ(empty, fromNull);
	EXPECT_EQ(empty.Compare(nullptr), 0);
	EXPECT_EQ(empty.FindFirst("x"), B_ERROR);
	empty.Truncate(0).Remove(0, 5).ReplaceAll("a", "b").ToLower();
	EXPECT_EQ(empty.Length(), 0);
}

TEST(String, BoundedConstructionDoesNotReadPastTheLimit)
{
	// Not terminated within the limit: only the first three bytes are used.
	const char raw[3] = { 'a', 'b', 'c' };
	BString bounded(raw, 3);
	EXPECT_STREQ(bounded.String(), "abc");
	BString shorter("hello", 2);
	EXPECT_STREQ(shorter.String(), "he");
	BString longer("hi", 100);
	EXPECT_EQ(longer.Length(), 2);
}

TEST(String, AppendingTextNumbersAndItself)
{
	BString s("Label");
	s << ' ' << int32(-7) << "/" << uint32(4000000000u) << " " << int64(INT64_MIN) << " "
		<< uint64(UINT64_MAX);
	EXPECT_STREQ(s.String(), "Label -7/4000000000 -9223372036854775808 18446744073709551615");

	BString self("ab");
	self += self;
	self.Append(self.String() + 1, 2);
	EXPECT_STREQ(self.String(), "ababba");
	self.Prepend(">").Append('.', 3);
	EXPECT_STREQ(self.String(), ">ababba...");

	// Assigning a piece of ourselves.
	self = self.String() + 3;
	EXPECT_STREQ(self.String(), "abba...");
	EXPECT_EQ(self.Length(), 7);

	BString many;
	for (int i = 0; i < 10000; i++)
		many += "x";
	EXPECT_EQ(many.Length(), 10000);
	EXPECT_EQ(strlen(many.String()), 10000u);
}

TEST(String, ComparisonsAreByteWise)
{
	struct Case {
		const char* a;
		const char* b;
		int sign;
		int caseless;
	} cases[] = {
		{ "abc", "abc", 0, 0 },
		{ "abc", "abd", -1, -1 },
		{ "abc", "ab", 1, 1 },
		{ "Abc", "abc", -1, 0 },
		{ "", "a", -1, -1 },
		{ "\xc3\xa9", "z", 1, 1 },  // bytes above 0x7f sort after ASCII
	};
	auto sign = [](int v) { return (v > 0) - (v < 0); };
	for (const Case& c : cases) {
		BString a(c.a);
		BString b(c.b);
		SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
		EXPECT_EQ(sign(a.Compare(b)), c.sign);
		EXPECT_EQ(sign(a.ICompare(c.b)), c.caseless);
		EXPECT_EQ(a == b, c.sign == 0);
		EXPECT_EQ(a != b, c.sign != 0);
		EXPECT_EQ(a < b, c.sign < 0);
		EXPECT_EQ(a == c.b, c.sign == 0);
		EXPECT_EQ(c.b == a, c.sign == 0);
	}
	EXPECT_EQ(BString("abcdef").Compare("abcxyz", 3), 0);
}

TEST(String, SearchingAndEditing)
{
	BString s("In Progress, in progress");
	EXPECT_EQ(s.FindFirst("progress"), 16);
	EXPECT_EQ(s.FindFirst("Progress"), 3);
	EXPECT_EQ(s.FindFirst("Progress", 4), B_ERROR);
	EXPECT_EQ(s.FindFirst(','), 11);
	EXPECT_EQ(s.FindFirst("", 0), 0);
	EXPECT_EQ(s.FindFirst("x", 1000), B_ERROR);
	EXPECT_EQ(s.FindFirst("x", -1), B_ERROR);
	EXPECT_EQ(s.FindLast("in"), 13);
	EXPECT_EQ(s.FindLast('s'), 23);

	BString edited(s);
	edited.Remove(2, 10);
	EXPECT_STREQ(edited.String(), "In in progress");
	edited.Remove(5, 1000);
	EXPECT_STREQ(edited.String(), "In in");
	edited.Remove(-1, 2).Remove(100, 1);
	EXPECT_STREQ(edited.String(), "In in");
	edited.Truncate(100);
	EXPECT_EQ(edited.Length(), 5);
	edited.Truncate(2);
	EXPECT_STREQ(edited.String(), "In");

	BString lower(s);
	lower.ToLower();
	EXPECT_STREQ(lower.String(), "in progress, in progress");
	BString copied;
	s.CopyInto(copied, 3, 8);
	EXPECT_STREQ(copied.String(), "Progress");
}

TEST(String, ReplaceAllDoesNotRescanItsOwnReplacements)
{
	struct Case {
		const char* text;
		const char* from;
		const char* to;
		const char* expected;
	} cases[] = {
		{ "a.b.c", ".", "..", "a..b..c" },      // replacement contains the pattern
		{ "aaaa", "aa", "a", "aa" },             // non-overlapping, left to right
		{ "%s and %s", "%s", "", " and " },
		{ "nothing here", "zz", "y", "nothing here" },
		{ "xx", "xx", "yyyy", "yyyy" },
		{ "abc", "", "z", "abc" },               // an empty pattern changes nothing
	};
	for (const Case& c : cases) {
		BString s(c.text);
		s.ReplaceAll(c.from, c.to);
		EXPECT_STREQ(s.String(), c.expected) << c.text << " / " << c.from;
	}
	BString chars("a-b-c");
	chars.ReplaceAll('-', '+');
	EXPECT_STREQ(chars.String(), "a+b+c");
}

TEST(String, CopiesAndMovesAreIndependent)
{
	BString original("Essential");
	BString copy(original);
	copy.Append("!");
	EXPECT_STREQ(original.String(), "Essential");
	BString moved(std::move(copy));
	EXPECT_STREQ(moved.String(), "Essential!");
	BString assigned;
	assigned = moved;
	BString& alias = assigned;
	assigned = alias;  // self-assignment keeps the text
	EXPECT_STREQ(assigned.String(), "Essential!");
	assigned.SetTo("Hot", 10);
	EXPECT_STREQ(assigned.String(), "Hot");
	EXPECT_STREQ(moved.String(), "Essential!");
}

// The tag list of "user.xdg.tags": adding and taking out one tag while the
// user's own tags stay byte for byte, and names with commas.
#include "XdgTags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of a tag-list table: the list before, the tag, the list after.
struct Case {
	const char* what;
	std::string before;
	std::string tag;
	std::string after;
};

TEST(XdgTagsTest, AddingKeepsTheOtherTags)
{
	const Case cases[] = {
		{"empty list", "", "Hot", "Hot"},
		{"other tags", "work,2026", "Hot", "work,2026,Hot"},
		{"same name already there", "work,Hot", "Hot", "work,Hot"},
		{"same name with the blank of a \", \" join", "work, Hot", "Hot", "work, Hot"},
		{"trailing comma", "work,", "Hot", "work,Hot"},
		{"empty parts stay", "a,,b", "Hot", "a,,b,Hot"},
		{"a tag only containing ours", "Hotter", "Hot", "Hotter,Hot"},
		{"no tag to add", "work", "", "work"},
	};
	for (const Case& c : cases)
		EXPECT_EQ(xdg_tags_with(c.before, c.tag), c.after) << c.what;
}

TEST(XdgTagsTest, TakingOutRemovesOnlyThatTag)
{
	const Case cases[] = {
		{"only tag", "Hot", "Hot", ""},
		{"first", "Hot,work", "Hot", "work"},
		{"middle", "a,Hot,b", "Hot", "a,b"},
		{"last", "a,b,Hot", "Hot", "a,b"},
		{"blanks around it", "a, Hot ,b", "Hot", "a,b"},
		{"only the first of two", "Hot,a,Hot", "Hot", "a,Hot"},
		{"absent", "a,b", "Hot", "a,b"},
		{"a longer tag is another tag", "Hotter,a", "Hot", "Hotter,a"},
		{"the user's empty parts stay", "a,,Hot", "Hot", "a,"},
		{"empty list", "", "Hot", ""},
	};
	for (const Case& c : cases)
		EXPECT_EQ(xdg_tags_without(c.before, c.tag), c.after) << c.what;
}

TEST(XdgTagsTest, CommasInNamesBecomeOneTagReadersKeep)
{
	const std::string lookalike = "\xE2\x80\x9A";
	struct Case {
		std::string name;
		std::string tag;
	};
	const Case cases[] = {
		{"Hot", "Hot"},
		{"Project, 1", "Project" + lookalike + " 1"},
		{",a,", lookalike + "a" + lookalike},
		{"", ""},
	};
	for (const Case& c : cases) {
		std::string tag = xdg_tag_for_label(c.name);
		EXPECT_EQ(tag, c.tag) << c.name;
		if (tag.empty())
			continue;
		// Added to a list and read back as the readers split it, the name
		// is one tag; taken out again, the list is what it was.
		std::string list = xdg_tags_with("work", tag);
		EXPECT_EQ(xdg_tags_split(list), (std::vector<std::string>{"work", tag})) << c.name;
		EXPECT_EQ(xdg_tags_without(list, tag), "work") << c.name;
	}
}

TEST(XdgTagsTest, SplitDropsEmptyPartsAsTheReadersDo)
{
	EXPECT_EQ(xdg_tags_split(""), std::vector<std::string>{});
	EXPECT_EQ(xdg_tags_split("a,,b,"), (std::vector<std::string>{"a", "b"}));
	EXPECT_TRUE(xdg_tags_contain("a, b", "b"));
	EXPECT_FALSE(xdg_tags_contain("a,b", ""));
}

}  // namespace

// A whole file read without the C++ streams, and a text's lines as
// std::getline gives them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include <Errors.h>
#include <FileContents.h>

#include "TestEnvironment.h"

namespace {

using platform::for_each_line;
using platform::read_file_contents;

TEST(FileContentsTest, ReadsWholeFilesAndSaysWhyNot)
{
	test::TempDir dir;
	// Larger than one read, with a NUL inside.
	std::string large(40000, 'x');
	large[123] = '\0';
	ASSERT_TRUE(test::write_file(dir.file("large"), large));
	std::string contents = "left over";
	bool opened = false;
	EXPECT_EQ(read_file_contents(dir.file("large").c_str(), &contents, &opened), B_OK);
	EXPECT_TRUE(opened);
	EXPECT_EQ(contents, large);

	ASSERT_TRUE(test::write_file(dir.file("empty"), ""));
	EXPECT_EQ(read_file_contents(dir.file("empty").c_str(), &contents), B_OK);
	EXPECT_EQ(contents, "");

	contents = "left over";
	EXPECT_EQ(read_file_contents(dir.file("missing").c_str(), &contents, &opened),
		B_ENTRY_NOT_FOUND);
	EXPECT_FALSE(opened);
	EXPECT_EQ(contents, "");

	// A folder opens, then cannot be read.
	ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
	contents = "left over";
	EXPECT_EQ(read_file_contents(dir.file("folder").c_str(), &contents, &opened),
		B_IS_A_DIRECTORY);
	EXPECT_TRUE(opened);
	EXPECT_EQ(contents, "");
}

TEST(FileContentsTest, SplitsLinesAsGetlineDoes)
{
	struct Case {
		const char* text;
		std::vector<std::string> lines;
	};
	const Case cases[] = {
		{"", {}},
		{"one", {"one"}},
		{"one\n", {"one"}},
		{"one\ntwo", {"one", "two"}},
		{"one\n\ntwo\n", {"one", "", "two"}},
		{"\n", {""}},
		{"\n\n", {"", ""}},
		{"cr\r\nkept\r\n", {"cr\r", "kept\r"}},
	};
	for (const Case& c : cases) {
		std::vector<std::string> lines;
		for_each_line(c.text, [&](std::string_view line) { lines.emplace_back(line); });
		EXPECT_EQ(lines, c.lines) << "'" << c.text << "'";
	}
}

}  // namespace

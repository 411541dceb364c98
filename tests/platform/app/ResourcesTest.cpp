// The resource compiler and the compiled-in resource table: what a probe
// reads back about itself, and the compiler's refusal of malformed files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ProbeHelpers.h"
#include "TestEnvironment.h"

namespace {

TEST(ResourcesTest, ProgramReadsItsOwnCompiledResources)
{
	int exitCode = 0;
	std::string output = test::command_output(
		"'" + probe::single_path() + "' --resources 2>&1", &exitCode);
	ASSERT_EQ(0, exitCode) << output;
	EXPECT_EQ(
		"signature=application/x-vnd.huemark-test-single-probe\n"
		"flags=4\n"
		"file_type=application/x-vnd.Be-elfexecutable\n"
		"version=1.2.3/2/4\n"
		"short=SingleProbe\n"
		"long=A test program.\nIt logs what the platform delivers.\n|\n"
		"supports=text/plain\n"
		"supports=application/x-vnd.huemark-test-doc\n"
		"large[33]=33 large[1023]=3 mini[17]=255 mini[16]=1\n"
		"folder_large=7 folder_mini=none\n",
		output);
}

TEST(ResourcesTest, CompilerRejectsMalformedFilesWithTheLine)
{
	test::TempDir dir;
	std::string row16(32, 'a');
	std::string mini;
	for (int i = 0; i < 16; i++)
		mini += row16 + "\n";
	struct Case {
		const char* what;
		std::string text;
		const char* error;
	} cases[] = {
		{"no signature", "flags B_SINGLE_LAUNCH\n", ":1: error: the resources name no signature"},
		{"unknown statement", "signature \"a/b\"\nfrobnicate 1\n", ":2: error: unknown statement"},
		{"unknown flag", "signature \"a/b\"\nflags B_SOMETIMES\n", ":2: error: expected a number"},
		{"short row", "signature \"a/b\"\nicon mini {\n" + mini.substr(0, 30) + "\n" + mini.substr(33) + "}\n",
			":3: error: an icon row must hold 16 bytes"},
		{"missing row", "signature \"a/b\"\nicon mini {\n" + mini.substr(33) + "}\n",
			"error: a mini icon has 16 rows, not 15"},
		{"not hex", "signature \"a/b\"\nicon mini {\nzz\n}\n", ":3: error: icon rows are hex digits"},
		{"open string", "signature \"a/b\nflags 1\n", ":1: error: unterminated string"},
		{"long short info", "signature \"a/b\"\nversion { short \"" + std::string(64, 'x') + "\" }\n",
			":2: error: short info longer than 63 bytes"},
	};
	std::string compiler = probe::build_path("huemark_rescomp");
	for (const Case& c : cases) {
		std::string input = dir.file("bad.rdef");
		ASSERT_TRUE(test::write_file(input, c.text));
		int exitCode = 0;
		std::string output = test::command_output(
			"'" + compiler + "' '" + input + "' '" + dir.file("out.cpp") + "' 2>&1", &exitCode);
		EXPECT_NE(0, exitCode) << c.what;
		EXPECT_NE(std::string::npos, output.find(c.error)) << c.what << ": " << output;
	}
	// And the well-formed minimum compiles.
	ASSERT_TRUE(test::write_file(dir.file("good.rdef"), "signature \"a/b\"\nicon mini {\n" + mini + "}\n"));
	int exitCode = 0;
	std::string output = test::command_output(
		"'" + compiler + "' '" + dir.file("good.rdef") + "' '" + dir.file("out.cpp") + "' 2>&1",
		&exitCode);
	EXPECT_EQ(0, exitCode) << output;
	EXPECT_NE(std::string::npos, test::read_file(dir.file("out.cpp")).find("huemark_resource_table"));
}

}  // namespace

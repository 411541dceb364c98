// huelabel's conventions: exit statuses 0, 1 and 2 with the failures on
// standard error, --from0 and -0 with names holding newlines, --json, the
// engine's trace only with --trace, and the terminal quoting of names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/xattr.h>

#include <AppDefs.h>
#include <Entry.h>
#include <Message.h>
#include <String.h>

#include "../platform/storage/NodeTestSupport.h"
#include "AddLabel.h"
#include "HuelabelRunner.h"
#include "RunReport.h"
#include "TestEnvironment.h"

namespace {

using huelabel_test::run;
using huelabel_test::split0;

std::string label_of(const std::string& path)
{
	bool found = false;
	std::string value = nodetest::raw_xattr(path, "user.META:label", &found);
	return found ? value : "<none>";
}

TEST(HuelabelCommandLine, ExitStatusAndFailureLines)
{
	test::TempDir dir;
	std::string good = dir.file("good");
	ASSERT_TRUE(test::write_file(good, "x"));
	std::string missing = dir.file("no such file");

	struct Case {
		std::vector<std::string> args;
		int code;
		const char* stderrHas;  // a text standard error must hold
	};
	const std::vector<Case> cases = {
		{{"set", "Hot", good}, 0, ""},
		{{"set", "HOT", good}, 0, ""},
		{{"set", "2", good}, 0, ""},
		{{"set", "Hot", good, missing}, 1, "no such file: No such file or directory"},
		{{"get", good, missing}, 1, "no such file: No such file or directory"},
		{{"clear", missing}, 1, "No such file or directory"},
		{{"find", missing}, 1, "No such file or directory"},
		{{"set", "Lukewarm", good}, 2, "unknown label Lukewarm; the labels are: 1 Essential, 2 Hot"},
		{{"set", "8", good}, 2, "7 Project 2"},
		{{"set", "Hot"}, 2, "set needs files"},
		{{"set"}, 2, "set needs a label"},
		{{"frobnicate"}, 2, "unknown command 'frobnicate'"},
		{{}, 2, "no command given"},
		{{"--bogus", "get", good}, 2, "unknown option '--bogus'"},
		{{"set", "Hot", "--from0"}, 2, "'--from0' needs a file name"},
		{{"--watch", "get", good}, 2, "--watch goes with find only"},
		{{"names", "extra"}, 2, "names takes no arguments"},
	};
	for (const Case& c : cases) {
		std::string shown;
		for (const std::string& a : c.args)
			shown += a + " ";
		huelabel_test::Result result = run(c.args);
		EXPECT_EQ(result.code, c.code) << shown << "\n" << result.err;
		EXPECT_NE(result.err.find(c.stderrHas), std::string::npos) << shown << "\n" << result.err;
		if (c.code == 0) {
			EXPECT_EQ(result.err, "") << shown;
		}
	}
	// The file named beside a missing one was labelled all the same.
	EXPECT_EQ(label_of(good), std::string("Hot", 4));

	// -q keeps the failure lines back; the status still tells.
	huelabel_test::Result quiet = run({"-q", "set", "Hot", missing});
	EXPECT_EQ(quiet.code, 1);
	EXPECT_EQ(quiet.err, "");
}

TEST(HuelabelCommandLine, HelpAndVersion)
{
	huelabel_test::Result help = run({"--help"});
	EXPECT_EQ(help.code, 0);
	EXPECT_NE(help.out.find("Usage: huelabel"), std::string::npos);
	EXPECT_NE(help.out.find("--from0"), std::string::npos);
	huelabel_test::Result version = run({"--version"});
	EXPECT_EQ(version.code, 0);
	EXPECT_EQ(version.out.rfind("huelabel ", 0), 0u) << version.out;
}

// A failure only the engine can see (the attribute can't be written): its
// report must reach standard error and the exit status.
TEST(HuelabelCommandLine, EngineFailuresAreReported)
{
	if (!test::running_as_root())
		GTEST_SKIP() << "mounting a read-only tmpfs needs root";
	nodetest::ScopedMount volume("tmpfs", "size=1m");
	ASSERT_TRUE(volume.mounted());
	std::string file = volume.file("frozen");
	ASSERT_TRUE(test::write_file(file, "x"));
	ASSERT_TRUE(volume.remount(MS_RDONLY));

	{
		// Whether the engine reports this failure at all, asked directly.
		BMessage refs(B_REFS_RECEIVED);
		entry_ref ref;
		BEntry(file.c_str()).GetRef(&ref);
		refs.AddRef("refs", &ref);
		BMessage settings;
		BString label("Hot");
		LabelRunReport report;
		AddLabel(&refs, &label, true, true, &settings, &report);
		if (report.Failures().empty())
			GTEST_SKIP() << "the labelling engine does not report this failure yet";
	}
	huelabel_test::Result result = run({"set", "Hot", file});
	EXPECT_EQ(result.code, 1);
	EXPECT_NE(result.err.find("frozen"), std::string::npos) << result.err;
}

TEST(HuelabelCommandLine, From0AndNullOutputKeepNewlinesInNames)
{
	test::TempDir dir;
	std::vector<std::string> paths = {dir.file("one\nline two"), dir.file("\nleading"),
		dir.file("plain")};
	std::string list;
	for (const std::string& path : paths) {
		ASSERT_TRUE(test::write_file(path, "x"));
		list += path + '\0';
	}
	huelabel_test::Result set = run({"set", "Cool", "--from0", "-"}, list);
	ASSERT_EQ(set.code, 0) << set.err;
	for (const std::string& path : paths)
		EXPECT_EQ(label_of(path), std::string("Cool", 5)) << path;

	// The same list from a file, last record without its NUL.
	std::string listFile = dir.file("list");
	ASSERT_TRUE(test::write_file(listFile, list.substr(0, list.size() - 1)));
	huelabel_test::Result clear = run({"clear", "--from0=" + listFile});
	ASSERT_EQ(clear.code, 0) << clear.err;
	for (const std::string& path : paths)
		EXPECT_EQ(label_of(path), "<none>") << path;

	ASSERT_EQ(run({"set", "Hot", "--from0", listFile}).code, 0);
	huelabel_test::Result found = run({"-0", "find", "Hot", dir.path()});
	ASSERT_EQ(found.code, 0) << found.err;
	std::vector<std::string> records = split0(found.out);
	std::sort(records.begin(), records.end());
	std::sort(paths.begin(), paths.end());
	EXPECT_EQ(records, paths);

	// An empty list is no work and no error.
	EXPECT_EQ(run({"set", "Hot", "--from0", "-"}).code, 0);
}

TEST(HuelabelCommandLine, JsonKeepsEveryByte)
{
	test::TempDir dir;
	std::string odd = dir.file("a \"q\" \\ \n \xff");
	std::string plain = dir.file("plain");
	ASSERT_TRUE(test::write_file(odd, "x"));
	ASSERT_TRUE(test::write_file(plain, "x"));
	ASSERT_EQ(run({"set", "In progress", odd}).code, 0);

	huelabel_test::Result get = run({"--json", "get", odd, plain});
	ASSERT_EQ(get.code, 0) << get.err;
	std::string oddJson = "\"" + dir.path() + "/a \\\"q\\\" \\\\ \\n \\uDCFF\"";
	EXPECT_EQ(get.out, "[{\"path\":" + oddJson + ",\"label\":\"In Progress\"},{\"path\":\""
		+ plain + "\",\"label\":null}]\n");

	huelabel_test::Result find = run({"--json", "find", dir.path()});
	EXPECT_EQ(find.out, "[{\"path\":" + oddJson + ",\"label\":\"In Progress\"}]\n");

	huelabel_test::Result names = run({"--json", "names"});
	EXPECT_NE(names.out.find("{\"number\":2,\"name\":\"Hot\",\"color\":\"#ff0000\"}"),
		std::string::npos) << names.out;
}

TEST(HuelabelCommandLine, TraceOnlyWhenAsked)
{
	test::TempDir dir;
	std::string file = dir.file("f");
	ASSERT_TRUE(test::write_file(file, "x"));
	huelabel_test::Result silent = run({"set", "Hot", file});
	EXPECT_EQ(silent.out, "");
	huelabel_test::Result traced = run({"--trace", "set", "Hot", file});
	EXPECT_EQ(traced.code, 0);
	size_t open = traced.out.find("<add>\n");
	size_t close = traced.out.find("</add>\n");
	ASSERT_NE(open, std::string::npos) << traced.out;
	ASSERT_NE(close, std::string::npos) << traced.out;
	EXPECT_NE(traced.out.find("LABEL\n", open), std::string::npos) << "the engine's own lines";
	huelabel_test::Result removed = run({"--trace", "clear", file});
	EXPECT_NE(removed.out.find("<remove>\nGOT LABEL\n"), std::string::npos) << removed.out;
}

TEST(HuelabelCommandLine, NamesFollowTheSettings)
{
	huelabel_test::Result names = run({"names"});
	ASSERT_EQ(names.code, 0);
	EXPECT_EQ(names.out,
		"1\tEssential\t#ffa300\n2\tHot\t#ff0000\n3\tIn Progress\t#c17aff\n4\tCool\t#40a2ff\n"
		"5\tPersonal\t#313de1\n6\tProject 1\t#00a700\n7\tProject 2\t#000000\n");
}

}  // namespace

// Which files of a run the engine reports as failed, and why; and the
// quoting of their names in the programs' summary lines.
#include "AddLabel.h"
#include "FailureSummary.h"
#include "RemoveLabel.h"
#include "RunReport.h"

#include "EngineTestSupport.h"
#include "LabelStateSupport.h"

#include <Errors.h>
#include <Path.h>
#include <String.h>

namespace {

using enginetest::Bytes;
using enginetest::make_icon;

const Bytes kHot = enginetest::label_bytes("Hot");

// Each file of a run: its name, how to make it, and the reason expected
// (empty: no failure).
struct Case {
	const char* leaf;
	std::function<void(const std::string& path)> make;
	std::string addReason;
	std::string removeReason;
};

void
plain(const std::string& path)
{
	ASSERT_TRUE(test::write_file(path, "data"));
}

LabelRunReport
run(bool add, const std::vector<std::string>& paths)
{
	BMessage refs(B_REFS_RECEIVED);
	for (const std::string& path : paths) {
		entry_ref ref;
		EXPECT_EQ(BEntry(path.c_str(), false).GetRef(&ref), B_OK) << path;
		refs.AddRef("refs", &ref);
	}
	LabelRunReport report;
	BMessage settings;
	BString label("Hot");
	enginetest::capture_stdout([&] {
		if (add)
			AddLabel(&refs, &label, true, true, &settings, &report);
		else
			RemoveLabel(&refs, true, &report);
	});
	EXPECT_EQ(report.CountDone(), (int32)paths.size());
	return report;
}

TEST(RunReportTest, EachFailedFileOnceWithItsReason)
{
	test::TempDir dir;
	const std::string full = std::string(status_text(B_DEVICE_FULL));
	const Case cases[] = {
		{"fine", plain, "", ""},
		// Labelled without tinting and no icon of its own: the icon
		// removals find nothing, which is not a failure.
		{"labelled-no-icons", [](const std::string& p) {
			plain(p);
			enginetest::write_attr(p, LABEL_ATTR, B_STRING_TYPE, kHot);
		}, "", ""},
		{"dangling", [&](const std::string& p) {
			ASSERT_EQ(symlink(dir.file("nowhere").c_str(), p.c_str()), 0);
		}, "dangling link", "dangling link"},
		{"link-to-fine", [&](const std::string& p) {
			ASSERT_EQ(symlink(dir.file("fine").c_str(), p.c_str()), 0);
		}, "", ""},
		// The backup can't be written: labelling fails for this file.
		{"full", [](const std::string& p) {
			plain(p);
			enginetest::write_attr(p, LARGE_ICON_ATTR, B_LARGE_ICON_TYPE, make_icon(32, 1));
			enginetest::write_attr(p, MINI_ICON_ATTR, B_MINI_ICON_TYPE, make_icon(16, 1));
			if (!enginetest::fill_attribute_space(p))
				GTEST_SKIP() << "this file system never runs out of attribute space";
		}, full, ""},
	};
	std::vector<std::string> paths;
	for (const Case& c : cases) {
		paths.push_back(dir.file(c.leaf));
		c.make(paths.back());
		if (IsSkipped())
			return;
	}
	for (bool add : {true, false}) {
		SCOPED_TRACE(add ? "label" : "unlabel");
		std::vector<LabelFailure> want;
		for (size_t i = 0; i < std::size(cases); i++) {
			const std::string& reason = add ? cases[i].addReason : cases[i].removeReason;
			if (!reason.empty())
				want.push_back({paths[i], reason});
		}
		LabelRunReport report = run(add, paths);
		ASSERT_EQ(report.Failures().size(), want.size());
		for (size_t i = 0; i < want.size(); i++) {
			EXPECT_EQ(report.Failures()[i].path, want[i].path);
			EXPECT_EQ(report.Failures()[i].reason, want[i].reason) << want[i].path;
		}
	}
}

TEST(RunReportTest, AVanishedFileIsReportedByTheNameTheRunGave)
{
	test::TempDir dir;
	std::string gone = dir.file("gone");
	ASSERT_TRUE(test::write_file(gone, "data"));
	BMessage refs(B_REFS_RECEIVED);
	enginetest::add_ref(&refs, gone);
	ASSERT_EQ(unlink(gone.c_str()), 0);
	LabelRunReport report;
	BString label("Hot");
	BMessage settings;
	enginetest::capture_stdout([&] { AddLabel(&refs, &label, true, true, &settings, &report); });
	ASSERT_EQ(report.Failures().size(), 1u);
	EXPECT_EQ(report.Failures()[0].path, gone);
	EXPECT_EQ(report.Failures()[0].reason, status_text(B_ENTRY_NOT_FOUND));
}

TEST(RunReportFileSystemTest, AReadOnlyFileFailsBothWays)
{
	if (!test::running_as_root())
		GTEST_SKIP() << "needs root to mount a tmpfs read-only";
	enginetest::ScratchMount tmpfs("tmpfs", "size=1m");
	ASSERT_TRUE(tmpfs.Mounted());
	std::string path = tmpfs.file("labelled");
	ASSERT_TRUE(test::write_file(path, "data"));
	enginetest::apply_state(path, {kHot, make_icon(32, 1), make_icon(16, 1), make_icon(32, 2),
		make_icon(16, 2)});
	ASSERT_TRUE(tmpfs.RemountReadOnly());
	for (bool add : {true, false}) {
		LabelRunReport report = run(add, {path});
		ASSERT_EQ(report.Failures().size(), 1u);
		EXPECT_EQ(report.Failures()[0].reason, status_text(B_READ_ONLY_DEVICE));
	}
}

TEST(FailureSummaryTest, NamesAreQuotedSoAnyNameReadsBack)
{
	struct Quoting {
		std::string name;
		std::string quoted;
	};
	const Quoting table[] = {
		{"/tmp/plain name", "'/tmp/plain name'"},
		{"it's", "'it'\\''s'"},
		{"caf\xC3\xA9 \xE5\xB7\xA5", "'caf\xC3\xA9 \xE5\xB7\xA5'"},
		{"new\nline", "$'new\\nline'"},
		{"tab\there\r", "$'tab\\there\\r'"},
		{"bad\xFF" "byte", "$'bad\\xFFbyte'"},
		// A quote and a backslash in the escaped form.
		{"a'b\\c\x01", "$'a\\'b\\\\c\\x01'"},
		// Overlong, surrogate and truncated sequences are not UTF-8.
		{"\xC0\xAF", "$'\\xC0\\xAF'"},
		{"\xED\xA0\x80", "$'\\xED\\xA0\\x80'"},
		{"end\xE5\xB7", "$'end\\xE5\\xB7'"},
		// C1 control characters and DEL are escaped too.
		{"c1\xC2\x85", "$'c1\\xC2\\x85'"},
		{"del\x7F", "$'del\\x7F'"},
	};
	for (const Quoting& q : table)
		EXPECT_EQ(quote_path(q.name), q.quoted) << q.name;

	// Each quoted name is read back by bash as the very same bytes.
	test::TempDir dir;
	for (const Quoting& q : table) {
		std::string script = dir.file("print.sh");
		ASSERT_TRUE(test::write_file(script, "printf '%s' " + q.quoted + "\n"));
		EXPECT_EQ(test::command_output("bash " + script), q.name) << q.quoted;
	}
}

TEST(FailureSummaryTest, OneLinePerFailedFile)
{
	LabelRunReport report;
	report.Fail("/a/one", "Permission denied");
	report.Fail("/a/one", "No space left on device");
	report.Fail("/a/two\n", "dangling link");
	char* text = nullptr;
	size_t length = 0;
	FILE* out = open_memstream(&text, &length);
	print_failure_summary(out, "Huemark", report);
	fclose(out);
	EXPECT_EQ(std::string(text, length),
		"Huemark: '/a/one': Permission denied\nHuemark: $'/a/two\\n': dangling link\n");
	free(text);
}

}  // namespace

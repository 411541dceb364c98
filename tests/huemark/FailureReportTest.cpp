// What a user and a script learn when files fail: the real program on an X
// server, a label chosen with the pointer, then its exit status and the
// standard-error lines naming each failed file, awkward names included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/xattr.h>
#include <unistd.h>

#include "TestEnvironment.h"
#include "helpers/ChildProcess.h"
#include "PrivateX.h"
#include "helpers/XProbe.h"

namespace {

std::string label_of(const std::string& path)
{
	char buffer[256];
	ssize_t n = getxattr(path.c_str(), "user.META:label", buffer, sizeof(buffer));
	return n >= 0 ? std::string(buffer, n) : std::string("<none>");
}

// The program's own lines of standard error: a sanitized build adds its
// runtime's report after them.
std::string summary_lines(const std::string& errors)
{
	std::string lines;
	size_t start = 0;
	while (start < errors.size()) {
		size_t end = errors.find('\n', start);
		end = end == std::string::npos ? errors.size() : end + 1;
		if (errors.compare(start, 9, "Huemark: ") == 0)
			lines += errors.substr(start, end - start);
		start = end;
	}
	return lines;
}

class FailureReportTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (access(test::binary_path("huemark/Huemark").c_str(), X_OK) != 0)
			GTEST_SKIP() << "the Huemark executable is not built";
		if (fX.Display().empty())
			GTEST_SKIP() << "no X display: neither Xvfb nor DISPLAY is available";
		fProbe = new test::XProbe();
		if (!fProbe->Usable())
			GTEST_SKIP() << "cannot open X display " << fX.Display();
		test::xdotool("mousemove 400 300");
	}
	void TearDown() override { delete fProbe; }

	// Starts Huemark on `files`, picks the red label ("Hot") and waits for
	// the end: its exit status, standard output and standard error.
	int LabelHot(const std::vector<std::string>& files, std::string* out, std::string* errors)
	{
		std::set<Window> before = fProbe->PopupIds();
		test::ChildProcess child(test::binary_path("huemark/Huemark"), files, {}, "", true);
		EXPECT_TRUE(child.Started());
		test::XWindowBox popup;
		if (!fProbe->WaitForNewPopup(before, 15, &popup)) {
			ADD_FAILURE() << "no picker: " << child.Output() << child.Errors();
			return -1;
		}
		int cx, cy;
		if (!fProbe->WaitForColor(popup, 0xff0000, 5, &cx, &cy)) {
			ADD_FAILURE() << "the menu never drew";
			return -1;
		}
		EXPECT_TRUE(test::xdotool("mousemove " + std::to_string(popup.x + cx + 40) + " "
			+ std::to_string(popup.y + cy) + " click 1"));
		int code = -1;
		EXPECT_TRUE(child.Wait(15, &code)) << "the instance did not quit";
		*out = child.Output();
		*errors = child.Errors();
		return code;
	}

	test::Watchdog fWatchdog{90, "Huemark failure report"};
	test::PrivateX fX;
	test::XProbe* fProbe = nullptr;
	test::TempDir fDir;
};

TEST_F(FailureReportTest, FailedFilesAreNamedOnStandardErrorAndTheExitStatusSaysSo)
{
	std::string fine = fDir.file("fine");
	ASSERT_TRUE(test::write_file(fine, "data"));
	// A link whose target is gone, under a name with a newline and a byte
	// that is not UTF-8; and a command-line file that does not exist.
	std::string dangling = fDir.file("dang\nling\xff");
	ASSERT_EQ(symlink(fDir.file("no-such-target").c_str(), dangling.c_str()), 0);
	std::string missing = fDir.file("missing");

	std::string out, errors;
	int code = LabelHot({fine, dangling, missing}, &out, &errors);
	EXPECT_EQ(code, 1);
	EXPECT_EQ(summary_lines(errors), "Huemark: '" + missing + "': No such file or directory\n"
		"Huemark: $'" + fDir.path() + "/dang\\nling\\xFF': dangling link\n");
	// The trace is as ever, and the good file is labelled.
	EXPECT_NE(out.find("File not found: " + missing + "\n"), std::string::npos) << out;
	EXPECT_NE(out.find("</add>\n"), std::string::npos) << out;
	EXPECT_EQ(label_of(fine), std::string("Hot", 4));
}

TEST_F(FailureReportTest, ARunWithoutFailuresSaysNothingAndExitsZero)
{
	std::string awkward = fDir.file("new\nline 'quoted'");
	ASSERT_TRUE(test::write_file(awkward, "data"));
	std::string out, errors;
	EXPECT_EQ(LabelHot({awkward}, &out, &errors), 0);
	EXPECT_EQ(summary_lines(errors), "") << errors;
	EXPECT_EQ(label_of(awkward), std::string("Hot", 4));
}

}  // namespace

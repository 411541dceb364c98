// The program's start-up decisions, with the real executable in a child
// process on an X server of the test's own: files bring up the picker,
// no files the settings window, and each ends as the user's action says.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include <DataIO.h>
#include <Directory.h>
#include <Message.h>
#include <Path.h>
#include <TypeDatabase.h>

#include "Settings.h"
#include "TestEnvironment.h"
#include "helpers/ChildProcess.h"
#include "PrivateX.h"
#include "helpers/XProbe.h"

namespace {

std::string huemark_binary()
{
	return test::binary_path("huemark/Huemark");
}

// Names of the file's extended attributes; empty when it has none.
std::string attribute_names(const std::string& path)
{
	char buffer[4096];
	ssize_t n = llistxattr(path.c_str(), buffer, sizeof(buffer));
	return n > 0 ? std::string(buffer, n) : std::string();
}

std::string label_of(const std::string& path)
{
	char buffer[256];
	ssize_t n = getxattr(path.c_str(), "user.META:label", buffer, sizeof(buffer));
	return n >= 0 ? std::string(buffer, n) : std::string("<none>");
}

// Clicks the label item whose square has `color` (0x00RRGGBB).
bool click_square(test::XProbe& x, const test::XWindowBox& popup, uint32_t color)
{
	int cx, cy;
	if (!x.WaitForColor(popup, color, 5, &cx, &cy))
		return false;
	return test::xdotool("mousemove " + std::to_string(popup.x + cx + 40) + " "
		+ std::to_string(popup.y + cy) + " click 1");
}

class HuemarkStartupTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (access(huemark_binary().c_str(), X_OK) != 0)
			GTEST_SKIP() << "the Huemark executable is not built";
		if (fX.Display().empty())
			GTEST_SKIP() << "no X display: neither Xvfb nor DISPLAY is available";
		fProbe = new test::XProbe();
		if (!fProbe->Usable())
			GTEST_SKIP() << "cannot open X display " << fX.Display();
		// The pointer away from the corner, so the pop-up opens in full view.
		test::xdotool("mousemove 400 300");
	}
	void TearDown() override { delete fProbe; }

	std::string File(const std::string& leaf)
	{
		std::string path = fDir.file(leaf);
		EXPECT_TRUE(test::write_file(path, "contents"));
		return path;
	}

	test::Watchdog fWatchdog{90, "Huemark start-up"};
	test::PrivateX fX;
	test::XProbe* fProbe = nullptr;
	test::TempDir fDir;
};

}  // namespace

TEST_F(HuemarkStartupTest, FilesGivenThenMenuDismissedQuitsWithoutChange)
{
	std::string a = File("a"), b = File("b");
	test::ChildProcess child(huemark_binary(), {a, b});
	ASSERT_TRUE(child.Started());
	test::XWindowBox popup;
	ASSERT_TRUE(fProbe->WaitForPopup(15, &popup)) << child.Output();

	int cx, cy;
	ASSERT_TRUE(fProbe->WaitForColor(popup, 0xff0000, 5, &cx, &cy)) << "the menu never drew";
	// A click beside the menu closes it without a choice.
	ASSERT_TRUE(test::xdotool("mousemove " + std::to_string(popup.x + popup.width + 50) + " "
		+ std::to_string(popup.y + popup.height + 50) + " click 1"));
	int code = -1;
	ASSERT_TRUE(child.Wait(15, &code)) << "the instance did not quit";
	EXPECT_EQ(code, 0);
	std::string output = child.Output();
	EXPECT_EQ(output.find("<add>"), std::string::npos) << output;
	EXPECT_EQ(output.find("<remove>"), std::string::npos) << output;
	EXPECT_EQ(attribute_names(a), "");
	EXPECT_EQ(attribute_names(b), "");
}

TEST_F(HuemarkStartupTest, QuitSignalWhileThePickerIsOpenEndsItLikeADismissal)
{
	// The application thread is blocked in the pop-up's Go; the quit request
	// a signal posts must still end the instance, and nothing may change.
	std::string a = File("a");
	test::ChildProcess child(huemark_binary(), {a});
	ASSERT_TRUE(child.Started());
	test::XWindowBox popup;
	ASSERT_TRUE(fProbe->WaitForPopup(15, &popup)) << child.Output();
	int cx, cy;
	ASSERT_TRUE(fProbe->WaitForColor(popup, 0xff0000, 5, &cx, &cy)) << "the menu never drew";
	ASSERT_EQ(kill(child.Pid(), SIGTERM), 0);
	int code = -1;
	ASSERT_TRUE(child.Wait(15, &code)) << "the instance did not quit on SIGTERM";
	EXPECT_EQ(code, 0);
	EXPECT_EQ(child.Output().find("<add>"), std::string::npos) << child.Output();
	EXPECT_EQ(attribute_names(a), "");
}

TEST_F(HuemarkStartupTest, NoFilesOpensSettingsWindowWhoseClosingEndsTheProgram)
{
	BPath settings;
	ASSERT_EQ(settings_file_path(&settings), B_OK);
	ASSERT_NE(access(settings.Path(), F_OK), 0);

	test::ChildProcess child(huemark_binary(), {});
	ASSERT_TRUE(child.Started());
	test::XWindowBox window;
	ASSERT_TRUE(fProbe->WaitForTitled("Labels", 15, &window)) << child.Output();
	EXPECT_TRUE(child.WaitForOutput("file.SetTo() B_ENTRY_NOT_FOUND \n", 5)) << child.Output();
	EXPECT_TRUE(child.Running());

	fProbe->RequestClose(window.id);
	int code = -1;
	ASSERT_TRUE(child.Wait(15, &code)) << "closing the settings window did not end the program";
	EXPECT_EQ(code, 0);

	BMessage saved;
	ASSERT_EQ(load_settings_file(&saved), B_OK);
	EXPECT_EQ(saved.CountNames(B_ANY_TYPE), 17);
	const char* name = nullptr;
	ASSERT_EQ(saved.FindString("label2", &name), B_OK);
	EXPECT_STREQ(name, "Hot");

	// The run registered the program from its compiled-in resources.
	using platform::TypeDatabase;
	const char* signature = "application/x-vnd.zendrik.huemark";
	std::vector<uint8> value;
	ASSERT_EQ(TypeDatabase::Read(signature, TypeDatabase::kAppFlags, &value), B_OK);
	ASSERT_EQ(value.size(), sizeof(int32));
	int32 flags;
	memcpy(&flags, value.data(), sizeof(flags));
	EXPECT_EQ(flags, 1) << "B_MULTIPLE_LAUNCH and nothing else";
	ASSERT_EQ(TypeDatabase::Read(signature, TypeDatabase::kSupportedTypes, &value), B_OK);
	EXPECT_EQ(std::string(value.begin(), value.end()).find("application/octet-stream"), 0u);
	ASSERT_EQ(TypeDatabase::Read(signature, TypeDatabase::kLargeIcon, &value), B_OK);
	ASSERT_EQ(value.size(), 1024u);
	EXPECT_EQ(value[0], 255);            // transparent corner
	EXPECT_EQ(value[7 * 32 + 10], 0);    // the tag's black outline
	ASSERT_EQ(TypeDatabase::Read(signature, TypeDatabase::kMiniIcon, &value), B_OK);
	EXPECT_EQ(value.size(), 256u);
	for (bool large : {true, false}) {
		std::string property = TypeDatabase::IconForTypeProperty("application/x-vnd.be-directory", large);
		ASSERT_EQ(TypeDatabase::Read(signature, property.c_str(), &value), B_OK) << property;
		EXPECT_EQ(value.size(), large ? 1024u : 256u);
	}
}

TEST_F(HuemarkStartupTest, SettingsChosenOpensTheWindowInTheSameInstance)
{
	std::string a = File("a");
	test::ChildProcess child(huemark_binary(), {a});
	ASSERT_TRUE(child.Started());
	test::XWindowBox popup;
	ASSERT_TRUE(fProbe->WaitForPopup(15, &popup)) << child.Output();

	int cx, cy;
	ASSERT_TRUE(fProbe->WaitForColor(popup, 0xff0000, 5, &cx, &cy)) << "the menu never drew";
	// "settings…" is the last item: a few pixels above the bottom edge.
	ASSERT_TRUE(test::xdotool("mousemove " + std::to_string(popup.x + popup.width / 2) + " "
		+ std::to_string(popup.y + popup.height - 6) + " click 1"));
	test::XWindowBox window;
	ASSERT_TRUE(fProbe->WaitForTitled("Labels", 15, &window)) << child.Output();
	EXPECT_TRUE(child.Running());
	EXPECT_EQ(attribute_names(a), "");

	fProbe->RequestClose(window.id);
	ASSERT_TRUE(child.Wait(15)) << "closing the settings window did not end the program";
	EXPECT_EQ(child.Output().find("<add>"), std::string::npos);
}

// Command lines with paths that are not there. Relative paths are taken
// from the working directory; a dangling link is an entry all the same.
TEST_F(HuemarkStartupTest, MissingPathsAreReportedAndThePickerStillOpens)
{
	struct Case {
		std::vector<std::string> args;
		std::string printed;        // expected in the output
		std::vector<std::string> labelled;
	};
	ASSERT_EQ(symlink("nowhere", fDir.file("dangling").c_str()), 0);
	File("present");
	const Case cases[] = {
		{{"present", "missing"}, "File not found: missing\n", {"present"}},
		{{"gone1", "gone2"}, "File not found: gone1\nFile not found: gone2\n", {}},
		{{"dangling"}, "<add>\n", {}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.args[0]);
		std::set<Window> before = fProbe->PopupIds();
		test::ChildProcess child(huemark_binary(), c.args, {}, fDir.path());
		ASSERT_TRUE(child.Started());
		test::XWindowBox popup;
		ASSERT_TRUE(fProbe->WaitForNewPopup(before, 15, &popup)) << child.Output();
		ASSERT_TRUE(click_square(*fProbe, popup, 0xff0000));  // "Hot"
		ASSERT_TRUE(child.Wait(15)) << child.Output();

		std::string output = child.Output();
		EXPECT_NE(output.find(c.printed), std::string::npos) << output;
		EXPECT_NE(output.find("</add>\n"), std::string::npos) << output;
		if (c.args[0] == "dangling") {
			EXPECT_EQ(output.find("File not found"), std::string::npos) << output;
		} else if (c.labelled.empty()) {
			EXPECT_NE(output.find("<add>\n</add>\n"), std::string::npos) << output;
		}
		for (const std::string& leaf : c.labelled)
			EXPECT_EQ(label_of(fDir.file(leaf)), std::string("Hot", 4));
	}
	EXPECT_EQ(label_of(fDir.file("present")), std::string("Hot", 4));
}

// Only the first argument can be an option: a file called "--help" is
// labelled when named after "--" or with a path, and "--" is no file.
TEST_F(HuemarkStartupTest, AFileNamedLikeAnOptionIsReachableAfterDashDashOrAsAPath)
{
	const std::vector<std::string> commandLines[] = {{"--", "--help"}, {"./--help"}, {"--", "--", "--help"}};
	for (const std::vector<std::string>& args : commandLines) {
		SCOPED_TRACE(args.size() == 1 ? args[0] : args[0] + " " + args[1]);
		std::string path = File("--help");
		ASSERT_EQ(removexattr(path.c_str(), "user.META:label") == 0 || errno == ENODATA, true);
		std::set<Window> before = fProbe->PopupIds();
		test::ChildProcess child(huemark_binary(), args, {}, fDir.path());
		ASSERT_TRUE(child.Started());
		test::XWindowBox popup;
		ASSERT_TRUE(fProbe->WaitForNewPopup(before, 15, &popup)) << child.Output();
		ASSERT_TRUE(click_square(*fProbe, popup, 0xff0000));  // "Hot"
		ASSERT_TRUE(child.Wait(15)) << child.Output();
		EXPECT_EQ(child.Output().rfind("Usage:", 0), std::string::npos) << child.Output();
		EXPECT_EQ(label_of(path), std::string("Hot", 4));
		// A second "--" is a file name, and there is none of that name.
		bool secondDashDash = args.size() == 3;
		EXPECT_EQ(child.Output().find("File not found: --\n") != std::string::npos, secondDashDash)
			<< child.Output();
	}
}

namespace {

// Points HOME at `home` and unsets XDG_CONFIG_HOME for the scope, so a child
// started meanwhile sees an account with only the default folders.
class FreshAccount {
public:
	explicit FreshAccount(const std::string& home)
		: fHome(getenv("HOME")), fConfig(getenv("XDG_CONFIG_HOME"))
	{
		setenv("HOME", home.c_str(), 1);
		unsetenv("XDG_CONFIG_HOME");
	}
	~FreshAccount()
	{
		setenv("HOME", fHome.c_str(), 1);
		setenv("XDG_CONFIG_HOME", fConfig.c_str(), 1);
	}

private:
	std::string fHome, fConfig;
};

mode_t mode_of(const std::string& path)
{
	struct stat st;
	return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

TEST_F(HuemarkStartupTest, OnAFreshAccountClosingTheSettingsWindowMakesTheFoldersAndSaves)
{
	std::string home = fDir.file("fresh-home");
	ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
	std::string file = home + "/.config/Tovarra/Huemark";
	std::unique_ptr<test::ChildProcess> child;
	{
		FreshAccount account(home);
		child = std::make_unique<test::ChildProcess>(huemark_binary(), std::vector<std::string>{});
	}
	ASSERT_TRUE(child->Started());
	test::XWindowBox window;
	ASSERT_TRUE(fProbe->WaitForTitled("Labels", 15, &window)) << child->Output();
	fProbe->RequestClose(window.id);
	int code = -1;
	ASSERT_TRUE(child->Wait(15, &code));
	EXPECT_EQ(code, 0);
	EXPECT_EQ(mode_of(home + "/.config"), 0700u);
	EXPECT_EQ(mode_of(home + "/.config/Tovarra"), 0700u);
	EXPECT_EQ(mode_of(file), 0600u);
	BMessage saved;
	std::string bytes = test::read_file(file);
	BMemoryIO in(bytes.data(), bytes.size());
	ASSERT_EQ(saved.Unflatten(&in), B_OK) << child->Output();
	EXPECT_EQ(saved.CountNames(B_ANY_TYPE), 17);
}

TEST_F(HuemarkStartupTest, ADamagedSettingsFileIsKeptAsideWithATraceLineWhenTheWindowSaves)
{
	BPath settings;
	ASSERT_EQ(settings_file_path(&settings), B_OK);
	BPath folder;
	ASSERT_EQ(settings.GetParent(&folder), B_OK);
	ASSERT_EQ(create_directory(folder.Path(), 0700), B_OK);
	const std::string damaged = "half a message";
	ASSERT_TRUE(test::write_file(settings.Path(), damaged));

	test::ChildProcess child(huemark_binary(), {});
	ASSERT_TRUE(child.Started());
	test::XWindowBox window;
	ASSERT_TRUE(fProbe->WaitForTitled("Labels", 15, &window)) << child.Output();
	fProbe->RequestClose(window.id);
	int code = -1;
	ASSERT_TRUE(child.Wait(15, &code));
	EXPECT_EQ(code, 0);
	std::string kept = std::string(settings.Path()) + ".damaged";
	EXPECT_NE(child.Output().find("Settings: \"" + std::string(settings.Path())
				  + "\" was damaged; its old content is kept in \"" + kept + "\"\n"),
		std::string::npos) << child.Output();
	EXPECT_EQ(test::read_file(kept), damaged);
	BMessage saved;
	ASSERT_EQ(load_settings_file(&saved), B_OK);
	EXPECT_EQ(saved.CountNames(B_ANY_TYPE), 17);
	// Later cases of this process start without settings.
	unlink(kept.c_str());
	unlink(settings.Path());
}

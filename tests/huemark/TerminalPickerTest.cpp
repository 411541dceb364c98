// The picker in a terminal when there is no display: the real Huemark in a
// tmux pane without DISPLAY, driven by send-keys and read by capture-pane.
// Also the menu's items and keys on their own.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/xattr.h>
#include <unistd.h>

#include <Message.h>

#include "LabelPicker.h"
#include "TerminalMenu.h"
#include "TestEnvironment.h"

namespace {

std::string shell_quote(const std::string& text)
{
	std::string out = "'";
	for (char c : text) {
		if (c == '\'')
			out += "'\\''";
		else
			out += c;
	}
	return out + "'";
}

std::string label_of(const std::string& path)
{
	char value[256];
	ssize_t got = getxattr(path.c_str(), "user.META:label", value, sizeof value);
	return got < 0 ? "<none>" : std::string(value, static_cast<size_t>(got));
}

// A tmux server of the test's own, one pane running a script that records
// the terminal's state around one Huemark run.
class TerminalPickerTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (access("/usr/bin/tmux", X_OK) != 0)
			GTEST_SKIP() << "tmux is not installed";
		if (access(test::binary_path("huemark/Huemark").c_str(), X_OK) != 0)
			GTEST_SKIP() << "the Huemark executable is not built";
		fFile = fDir.file("report draft.txt");
		ASSERT_TRUE(test::write_file(fFile, "some text\n"));
	}

	void TearDown() override
	{
		if (fStarted)
			Tmux("kill-server");
	}

	std::string Tmux(const std::string& arguments, int* code = nullptr)
	{
		return test::command_output("tmux -S " + shell_quote(fDir.file("sock" + std::to_string(fRound))) + " "
			+ arguments + " 2>&1", code);
	}

	// Starts the pane: no display, the given colour support, Huemark on the file.
	void Start(const std::string& colorTerm = "")
	{
		std::string script = fDir.file("run.sh");
		std::string d = fDir.path();
		ASSERT_TRUE(test::write_file(script,
			"unset DISPLAY WAYLAND_DISPLAY\n"
			+ (colorTerm.empty() ? std::string("unset COLORTERM\n")
								 : "export COLORTERM=" + colorTerm + "\n")
			+ "stty -g > " + shell_quote(d + "/before") + "\n"
			+ shell_quote(test::binary_path("huemark/Huemark")) + " " + shell_quote(fFile)
			+ " 2> " + shell_quote(d + "/err") + "\n"
			+ "echo $? > " + shell_quote(d + "/rc.tmp") + "\n"
			+ "stty -g > " + shell_quote(d + "/after") + "\n"
			+ "mv " + shell_quote(d + "/rc.tmp") + " " + shell_quote(d + "/rc") + "\n"
			+ "exec sleep 600\n"));
		int code = -1;
		std::string out = Tmux("new-session -d -x 100 -y 40 'bash " + script + "'", &code);
		ASSERT_EQ(code, 0) << out;
		fStarted = true;
		ASSERT_TRUE(WaitForScreen("settings\xE2\x80\xA6")) << Screen();
	}

	std::string Screen(bool escapes = false)
	{
		return Tmux(std::string("capture-pane -p") + (escapes ? " -e" : ""));
	}

	// Waits for `text` on the screen (with colour escapes when `escapes`).
	bool WaitForScreen(const std::string& text, bool escapes = false)
	{
		return test::wait_for([&] { return Screen(escapes).find(text) != std::string::npos; });
	}

	// Waits for the run to end; its exit status.
	int WaitForEnd()
	{
		if (!test::wait_for([&] { return access(fDir.file("rc").c_str(), F_OK) == 0; }))
			return -1;
		return std::stoi(test::read_file(fDir.file("rc")));
	}

	std::string PaneTty() { return Tmux("display-message -p '#{pane_tty}'"); }

	test::TempDir fDir;
	std::string fFile;
	bool fStarted = false;
	int fRound = 0;  // a fresh server (and socket) for each run of a test
};

TEST_F(TerminalPickerTest, ChoosesHotByArrowKeys)
{
	Start();
	// The selection starts on "no label"; two steps down skip the separator.
	Tmux("send-keys Down Down");
	ASSERT_TRUE(WaitForScreen("\033[7m Hot", true)) << Screen(true);
	Tmux("send-keys Enter");
	EXPECT_EQ(WaitForEnd(), 0) << test::read_file(fDir.file("err"));
	EXPECT_EQ(label_of(fFile), std::string("Hot", 4));
	// The same trace as the pop-up's, on the terminal.
	EXPECT_TRUE(WaitForScreen("</add>")) << Screen();
	EXPECT_NE(Screen().find("<add>\n"), std::string::npos) << Screen();
	EXPECT_EQ(test::read_file(fDir.file("before")), test::read_file(fDir.file("after")));
}

TEST_F(TerminalPickerTest, ChoosesHotByDigitWithTrueColourSwatches)
{
	Start("truecolor");
	// Every slot's swatch in 24-bit colour: Hot is (255, 0, 0).
	EXPECT_TRUE(WaitForScreen("48;2;255;0;0m", true)) << Screen(true);
	Tmux("send-keys 2");
	ASSERT_TRUE(WaitForScreen("\033[7m Hot", true)) << Screen(true);
	Tmux("send-keys Enter");
	EXPECT_EQ(WaitForEnd(), 0);
	EXPECT_EQ(label_of(fFile), std::string("Hot", 4));
}

TEST_F(TerminalPickerTest, EscapeLeavesEverythingAsItWas)
{
	Start();
	Tmux("send-keys 2");
	ASSERT_TRUE(WaitForScreen("\033[7m Hot", true)) << Screen(true);
	Tmux("send-keys Escape");
	EXPECT_EQ(WaitForEnd(), 0);
	EXPECT_EQ(label_of(fFile), "<none>");
	EXPECT_EQ(listxattr(fFile.c_str(), nullptr, 0), 0) << "no attribute was written";
	EXPECT_EQ(test::read_file(fDir.file("before")), test::read_file(fDir.file("after")));
}

TEST_F(TerminalPickerTest, CtrlCAndSigtermRestoreTheTerminal)
{
	for (const char* how : {"ctrl-c", "sigterm"}) {
		SCOPED_TRACE(how);
		if (fStarted) {
			Tmux("kill-server");
			fRound++;
			unlink(fDir.file("rc").c_str());
		}
		Start();
		std::string tty = PaneTty();
		while (!tty.empty() && tty.back() == '\n')
			tty.pop_back();
		std::string during = test::command_output("stty -g < " + shell_quote(tty));
		EXPECT_NE(during, test::read_file(fDir.file("before"))) << "the menu runs in raw mode";
		if (std::string(how) == "ctrl-c") {
			Tmux("send-keys C-c");
		} else {
			// Huemark is the child of the pane's shell.
			std::string shell = Tmux("display-message -p '#{pane_pid}'");
			std::string children = test::read_file("/proc/" + std::to_string(std::stoi(shell))
				+ "/task/" + std::to_string(std::stoi(shell)) + "/children");
			ASSERT_FALSE(children.empty());
			ASSERT_EQ(kill(std::stoi(children), SIGTERM), 0);
		}
		EXPECT_EQ(WaitForEnd(), 0);
		EXPECT_EQ(test::read_file(fDir.file("before")), test::read_file(fDir.file("after")));
		EXPECT_EQ(label_of(fFile), "<none>");
	}
}

TEST(TerminalMenu, SameItemsInTheSameOrderAsThePopUp)
{
	BMessage settings;
	settings.AddString("label2", "Urgent");
	TerminalMenu menu(&settings, false);
	const std::vector<TerminalMenuItem>& items = menu.Items();
	ASSERT_EQ(items.size(), 11u);
	EXPECT_EQ(items[0].text, PICKER_NO_LABEL);
	EXPECT_TRUE(items[1].separator);
	const char* names[] = {"Essential", "Urgent", "In Progress", "Cool", "Personal", "Project 1",
		"Project 2"};
	for (int slot = 1; slot <= 7; slot++) {
		EXPECT_EQ(items[slot + 1].text, names[slot - 1]);
		EXPECT_EQ(items[slot + 1].digit, slot);
	}
	EXPECT_TRUE(items[9].separator);
	EXPECT_EQ(items[10].text, PICKER_SETTINGS);

	// Up from the first item wraps to "settings…"; digits select, Enter chooses.
	EXPECT_EQ(menu.HandleKey(TerminalKey::kUp, 0), TerminalMenu::kGoOn);
	EXPECT_EQ(menu.ChosenText(), PICKER_SETTINGS);
	menu.HandleKey(TerminalKey::kDigit, 7);
	EXPECT_EQ(menu.ChosenText(), "Project 2");
	menu.HandleKey(TerminalKey::kDigit, 9);
	EXPECT_EQ(menu.ChosenText(), "Project 2") << "no item has 9";
	EXPECT_EQ(menu.HandleKey(TerminalKey::kEnter, 0), TerminalMenu::kChosen);
	EXPECT_EQ(menu.HandleKey(TerminalKey::kEscape, 0), TerminalMenu::kDismissed);

	// 256 colours: Hot is cube entry 196, Black 16; 24-bit where asked.
	EXPECT_EQ(menu.Swatch({255, 0, 0, 255}), "\033[48;5;196m  \033[0m");
	EXPECT_EQ(menu.Swatch({0, 0, 0, 255}), "\033[48;5;16m  \033[0m");
	TerminalMenu deep(&settings, true);
	EXPECT_EQ(deep.Swatch({193, 122, 255, 255}), "\033[48;2;193;122;255m  \033[0m");
}

}  // namespace

namespace {

// Without a display and without a terminal, the messages say what to do.
TEST(NoDisplay, MessagesPointToHuelabel)
{
	std::string huemark = test::binary_path("huemark/Huemark");
	if (access(huemark.c_str(), X_OK) != 0)
		GTEST_SKIP() << "the Huemark executable is not built";
	test::TempDir dir;
	std::string file = dir.file("f");
	ASSERT_TRUE(test::write_file(file, "x"));
	struct Case {
		std::string arguments;
		std::vector<std::string> texts;
	};
	const std::vector<Case> cases = {
		{shell_quote(file), {"DISPLAY is not set", "set DISPLAY", "huelabel set LABEL FILE"}},
		{"", {"the settings window needs a display", "huelabel names", "huelabel set"}},
	};
	for (const Case& c : cases) {
		int code = -1;
		std::string out = test::command_output("env -u DISPLAY -u WAYLAND_DISPLAY "
			+ shell_quote(huemark) + " " + c.arguments + " < /dev/null 2>&1", &code);
		EXPECT_EQ(code, 1) << c.arguments << ": " << out;
		for (const std::string& text : c.texts)
			EXPECT_NE(out.find(text), std::string::npos) << c.arguments << ": " << out;
	}
	EXPECT_EQ(label_of(file), "<none>");
}

}  // namespace

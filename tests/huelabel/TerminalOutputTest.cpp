// What huelabel shows on a terminal: names with newlines, control
// characters or invalid UTF-8 in the shell's $'...' quoting, and the
// colour swatches of `names`. Run in a tmux pane, read by capture-pane.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <unistd.h>

#include "HuelabelRunner.h"
#include "TestEnvironment.h"

namespace {

std::string quoted(const std::string& text)
{
	std::string out = "'";
	for (char c : text)
		out += c == '\'' ? std::string("'\\''") : std::string(1, c);
	return out + "'";
}

// Runs `command` in a fresh tmux pane and returns the screen once `marker`
// shows (with colour escapes when `escapes`); empty after the watchdog.
std::string screen_after(const test::TempDir& dir, const std::string& command,
	const std::string& marker, bool escapes)
{
	// A socket of its own per run: a server just killed may still hold
	// the last one.
	static int runs = 0;
	std::string tmux = "tmux -S " + quoted(dir.file("sock" + std::to_string(runs++))) + " ";
	std::string script = dir.file("run.sh");
	test::write_file(script, command + "\necho END-OF-RUN\nexec sleep 600\n");
	test::command_output(tmux + "new-session -d -x 120 -y 30 'bash " + script + "'");
	std::string screen;
	test::wait_for([&] {
		screen = test::command_output(tmux + "capture-pane -p" + (escapes ? " -e" : ""));
		return screen.find(marker) != std::string::npos;
	});
	test::command_output(tmux + "kill-server 2>/dev/null");
	return screen;
}

TEST(HuelabelTerminalOutput, AwkwardNamesAreQuotedAndNamesHaveSwatches)
{
	if (access("/usr/bin/tmux", X_OK) != 0)
		GTEST_SKIP() << "tmux is not installed";
	test::TempDir dir;
	std::string odd = dir.file("two\nlines \xff it's");
	ASSERT_TRUE(test::write_file(odd, "x"));
	ASSERT_EQ(huelabel_test::run({"set", "Hot", odd}).code, 0);

	std::string shown = screen_after(dir, "cd " + quoted(dir.path()) + " && "
		+ quoted(huelabel_test::program()) + " get " + quoted("two\nlines \xff it's"), "END-OF-RUN",
		false);
	// The pane shows the tab as spaces.
	std::string name = "$'two\\nlines \\xFF it\\'s'";
	size_t at = shown.find(name);
	ASSERT_NE(at, std::string::npos) << shown;
	size_t rest = shown.find_first_not_of(' ', at + name.size());
	EXPECT_EQ(shown.compare(rest, 4, "Hot\n"), 0) << shown;

	std::string names = screen_after(dir, "export COLORTERM=truecolor TERM=xterm-256color; "
		+ quoted(huelabel_test::program()) + " names", "END-OF-RUN", true);
	size_t hot = names.find("#ff0000");
	ASSERT_NE(hot, std::string::npos) << names;
	EXPECT_EQ(names.find("\033[48;2;255;0;0m", hot), hot + strlen("#ff0000 ")) << names;
}

}  // namespace

// Helpers shared by every test: a private temporary directory, a watchdog
// that turns a hang into a failure, and paths into the build tree.
#pragma once

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace test {

// The per-process root created by TestMain: HOME and the XDG directories
// live under it, and it is removed when the process ends.
const std::string& sandbox_root();

// A fresh directory under the sandbox root, removed with its contents when
// the object goes away. On the file system of /tmp (ext4 on CI).
class TempDir {
public:
	TempDir();
	~TempDir();
	TempDir(const TempDir&) = delete;
	TempDir& operator=(const TempDir&) = delete;

	const std::string& path() const { return fPath; }
	std::string file(const std::string& leaf) const { return fPath + "/" + leaf; }

private:
	std::string fPath;
};

// Aborts the whole process with a message when it is still alive after
// `seconds`; a lost message then fails the test instead of hanging CI.
// Cancelled on destruction.
class Watchdog {
public:
	explicit Watchdog(int seconds, const char* what = "test");
	~Watchdog();
	Watchdog(const Watchdog&) = delete;
	Watchdog& operator=(const Watchdog&) = delete;

private:
	struct State;
	State* fState;
};

bool running_as_root();

// A file the test's user cannot read, for real: as an ordinary user the
// body runs in this process and `folder` (made here, under /tmp) is the
// user's; as root (who reads everything whatever the mode) the body runs in
// a child that dropped to the unprivileged user "nobody" (65534), who owns
// `folder`. Returns the body's result (the child's exit status), or -1 when
// the child could not drop its privileges. The folder is removed at the end.
int run_without_read_permission(const std::function<int(const std::string& folder)>& body);

// Absolute path of a file in the build tree (an executable, a helper).
std::string binary_path(const std::string& relative);
std::string source_path(const std::string& relative);

// Runs `command` through the shell; its standard output. `exitCode`, when
// given, gets the exit status (-1 when it did not exit normally).
std::string command_output(const std::string& command, int* exitCode = nullptr);
// Runs a program found on PATH with its output discarded; the exit status,
// -1 when it did not exit normally.
int run_quiet(const std::vector<std::string>& args);
// In a forked child: runs `args` (the program found on PATH), or ends the
// child with status 127 when it cannot.
[[noreturn]] void exec_in_child(const std::vector<std::string>& args);
// Waits up to `seconds` for child `pid` to end, without polling (a pidfd);
// its wait status, or -1 when it has not ended by then (it is not reaped).
int wait_for_child(pid_t pid, double seconds);

// Writes `contents` to `path`, replacing it; returns false on failure.
bool write_file(const std::string& path, const std::string& contents);
std::string read_file(const std::string& path);

// Polls `condition` every millisecond until it holds; false when it still
// does not after `seconds` (a watchdog, generous: load only makes a wait
// longer, never a test wrong).
inline bool wait_for(const std::function<bool()>& condition, double seconds = 30)
{
	auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
	while (!condition()) {
		if (std::chrono::steady_clock::now() >= end)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return true;
}

// The kernel's view of a thread of this process (its Linux thread id):
// true while it sleeps, waiting for a lock, a condition or input. Tests
// use it to know a thread has reached the wait they mean to check.
inline bool thread_is_sleeping(pid_t thread)
{
	std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
	std::string line;
	if (!std::getline(stat, line))
		return false;
	// The command name in parentheses may hold spaces; the state follows it.
	size_t close = line.rfind(')');
	return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

}  // namespace test

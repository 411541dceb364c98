// A headless KWin of the test's own (--virtual: no screen, no input), for
// what sway 1.7 lacks: fractional scales (wp_fractional_scale_v1 with
// wp_viewporter). One output of 1280 × 800 pixels at the scale asked for;
// the socket lives in a runtime folder of its own and is handed to clients
// as an absolute WAYLAND_DISPLAY.
//
// kwin_wayland carries a file capability (cap_sys_nice, for its real-time
// thread); where the process may not gain it, as in an unprivileged
// container, executing the file fails, so a copy without the capability is
// run instead.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CompositorProcess.h"
#include "TestEnvironment.h"

namespace test {

class HeadlessKWin {
public:
	explicit HeadlessKWin(const std::string& scale)
	{
		if (access("/usr/bin/kwin_wayland", X_OK) != 0) {
			fWhy = "kwin_wayland is not installed (Debian package kwin-wayland)";
			return;
		}
		char pattern[] = "/tmp/huemark-kwin-XXXXXX";
		if (mkdtemp(pattern) == nullptr) {
			fWhy = "no temporary folder";
			return;
		}
		fDir = pattern;
		std::string runtime = fDir + "/runtime";
		mkdir(runtime.c_str(), 0700);
		std::string program = "/usr/bin/kwin_wayland";
		if (Start(program, runtime, scale) || (Copy(&program) && Start(program, runtime, scale)))
			return;
		fWhy = "kwin_wayland did not start: " + read_file(fDir + "/kwin.log");
	}

	~HeadlessKWin()
	{
		stop_compositor(fPid);
		if (!fDir.empty())
			command_output("rm -rf '" + fDir + "'");
	}

	HeadlessKWin(const HeadlessKWin&) = delete;
	HeadlessKWin& operator=(const HeadlessKWin&) = delete;

	bool Running() const { return !fSocket.empty(); }
	const std::string& Why() const { return fWhy; }
	std::string WaylandDisplay() const { return "WAYLAND_DISPLAY=" + fSocket; }
	std::string Log() const { return read_file(fDir + "/kwin.log"); }

private:
	bool Copy(std::string* program)
	{
		std::string copy = fDir + "/kwin_wayland";
		int code = -1;
		command_output("cp /usr/bin/kwin_wayland '" + copy + "' 2>&1", &code);
		if (code != 0)
			return false;
		*program = copy;
		return true;
	}

	bool Start(const std::string& program, const std::string& runtime, const std::string& scale)
	{
		std::vector<std::string> args = {program, "--virtual", "--width", "1280", "--height", "800",
			"--scale", scale, "--socket", "wayland-kwin", "--no-lockscreen", "--no-global-shortcuts"};
		std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime, "QT_QPA_PLATFORM=offscreen",
			"HOME=" + fDir, "PATH=/usr/bin:/bin"};
		pid_t pid = spawn_logged(args, env, fDir + "/kwin.log");
		if (pid <= 0)
			return false;
		std::string socket = runtime + "/wayland-kwin";
		bool ended = false;
		int status = 0;
		bool up = wait_for([&] {
			ended = waitpid(pid, &status, WNOHANG) == pid;
			return ended || is_socket(socket);
		});
		if (ended || !up) {
			if (!ended) {
				kill(pid, SIGKILL);
				waitpid(pid, &status, 0);
			}
			return false;
		}
		fPid = pid;
		fSocket = socket;
		return true;
	}

	std::string fDir;
	std::string fSocket;
	std::string fWhy;
	pid_t fPid = -1;
};

}  // namespace test

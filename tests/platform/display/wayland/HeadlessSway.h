// A headless Wayland compositor of the test's own: sway with the headless
// backend and one 1280x800 output, no input devices (the tests add a virtual
// pointer) and no XWayland. sway refuses to run as root, so as root it runs
// as the unprivileged user "nobody" with a runtime folder of its own; its
// socket is handed to clients as an absolute WAYLAND_DISPLAY, which libwayland
// accepts, so the test's own XDG_RUNTIME_DIR stays as it is.
#pragma once

#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "CompositorProcess.h"
#include "TestEnvironment.h"

namespace test {

class HeadlessSway {
public:
	HeadlessSway()
	{
		if (access("/usr/bin/sway", X_OK) != 0) {
			fWhy = "sway is not installed (Debian package sway)";
			return;
		}
		// Not under the test's sandbox, whose folders only the test's own
		// user may enter.
		char pattern[] = "/tmp/huemark-sway-XXXXXX";
		if (mkdtemp(pattern) == nullptr) {
			fWhy = "cannot make a folder for sway";
			return;
		}
		fDir = pattern;
		fRuntime = fDir + "/runtime";
		mkdir(fRuntime.c_str(), 0700);
		std::string config = fDir + "/config";
		// No bar, no wallpaper, nothing but one output and the seat.
		write_file(config, "output HEADLESS-1 resolution 1280x800 position 0 0\n"
			"default_border none\n");
		chmod(fDir.c_str(), 0755);
		chmod(config.c_str(), 0644);
		uid_t uid = getuid();
		gid_t gid = getgid();
		std::vector<std::string> args;
		if (uid == 0) {
			passwd* nobody = getpwnam("nobody");
			if (nobody == NULL) {
				fWhy = "there is no user nobody to run sway as";
				return;
			}
			uid = nobody->pw_uid;
			gid = nobody->pw_gid;
			if (chown(fRuntime.c_str(), uid, gid) != 0) {
				fWhy = "cannot hand sway a runtime folder";
				return;
			}
			args = {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid),
				"--regid=" + std::to_string(gid), "--clear-groups", "--"};
		}
		args.insert(args.end(), {"/usr/bin/sway", "-c", config});
		std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + fRuntime, "WLR_BACKENDS=headless",
			"WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman", "HOME=" + fDir,
			"PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
		fPid = spawn_logged(args, env, fDir + "/sway.log");
		if (fPid <= 0) {
			fWhy = "cannot start sway";
			return;
		}
		// sway names its socket wayland-N, the first free N. The file exists
		// from bind, a moment before sway listens: wait until it accepts.
		bool ended = false;
		bool listening = wait_for([&] {
			for (int n = 0; n < 10; n++) {
				std::string socket = fRuntime + "/wayland-" + std::to_string(n);
				if (socket_accepts(socket)) {
					fSocket = socket;
					return true;
				}
			}
			ended = child_ended(fPid);
			return ended;
		}, 60);
		if (ended) {
			fPid = -1;
			fWhy = "sway ended at start: " + read_file(fDir + "/sway.log");
			return;
		}
		if (listening)
			return;
		fWhy = "sway made no socket";
	}

	~HeadlessSway()
	{
		stop_compositor(fPid);
		if (!fDir.empty())
			command_output("rm -rf '" + fDir + "'");
	}

	HeadlessSway(const HeadlessSway&) = delete;
	HeadlessSway& operator=(const HeadlessSway&) = delete;

	bool Running() const { return !fSocket.empty(); }
	// Why it is not running, for GTEST_SKIP.
	const std::string& Why() const { return fWhy; }
	// What a client needs in its environment.
	std::string WaylandDisplay() const { return "WAYLAND_DISPLAY=" + fSocket; }
	const std::string& Socket() const { return fSocket; }
	std::string Log() const { return read_file(fDir + "/sway.log"); }

	// Runs `swaymsg` as the compositor's user would: with its IPC socket.
	std::string Message(const std::string& command) const
	{
		std::string ipc = command_output("ls " + fRuntime + " | grep '^sway-ipc' | head -n 1");
		while (!ipc.empty() && ipc.back() == '\n')
			ipc.pop_back();
		return command_output("swaymsg -s '" + fRuntime + "/" + ipc + "' " + command + " 2>&1");
	}

private:
	std::string fDir;
	std::string fRuntime;
	std::string fSocket;
	std::string fWhy;
	pid_t fPid = -1;
};

}  // namespace test

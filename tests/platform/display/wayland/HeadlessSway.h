// A headless Wayland compositor of the test's own: sway with the headless
// backend and one 1280x800 output, no input devices (the tests add a virtual
// pointer) and no XWayland. sway refuses to run as root, so as root it runs
// as the unprivileged user "nobody" with a runtime folder of its own; its
// socket is handed to clients as an absolute WAYLAND_DISPLAY, which libwayland
// accepts, so the test's own XDG_RUNTIME_DIR stays as it is.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "TestEnvironment.h"

extern char** environ;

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
		fPid = spawn(args, env, fDir + "/sway.log");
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
				if (Accepts(socket)) {
					fSocket = socket;
					return true;
				}
			}
			int status;
			ended = waitpid(fPid, &status, WNOHANG) == fPid;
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
		if (fPid > 0) {
			// A compositor still starting up may not act on SIGTERM yet.
			kill(fPid, SIGTERM);
			int status;
			bool ended = wait_for([&] { return waitpid(fPid, &status, WNOHANG) == fPid; }, 5);
			if (!ended) {
				kill(fPid, SIGKILL);
				waitpid(fPid, &status, 0);
			}
		}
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
	static bool Accepts(const std::string& path)
	{
		struct stat st;
		if (stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
			return false;
		int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
		if (fd < 0)
			return false;
		sockaddr_un address = {};
		address.sun_family = AF_UNIX;
		if (path.size() >= sizeof(address.sun_path)) {
			close(fd);
			return false;
		}
		memcpy(address.sun_path, path.c_str(), path.size() + 1);
		bool accepted = connect(fd, (sockaddr*)&address, sizeof(address)) == 0;
		close(fd);
		return accepted;
	}

	static pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
		const std::string& log)
	{
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
			O_WRONLY | O_CREAT | O_TRUNC, 0644);
		posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
		posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
		std::vector<std::string> a = args, e = env;
		std::vector<char*> argv, envp;
		for (std::string& s : a)
			argv.push_back(s.data());
		argv.push_back(nullptr);
		for (std::string& s : e)
			envp.push_back(s.data());
		envp.push_back(nullptr);
		pid_t pid = -1;
		if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
			pid = -1;
		posix_spawn_file_actions_destroy(&actions);
		return pid;
	}

	std::string fDir;
	std::string fRuntime;
	std::string fSocket;
	std::string fWhy;
	pid_t fPid = -1;
};

}  // namespace test

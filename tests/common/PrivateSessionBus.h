// A D-Bus session bus of the test's own: dbus-daemon started with the
// test's environment (so the services it activates, such as the GVfs
// metadata daemon, keep their files under the test's XDG folders) and
// DBUS_SESSION_BUS_ADDRESS pointed at it for the process and its children.
// The bus runs in a process group of its own, which the services it
// activates share, so ending the group ends them all.
#pragma once

#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace test {

class PrivateSessionBus {
public:
	// With `configFile` empty, the standard session configuration (with
	// the services Debian installs); otherwise that configuration.
	explicit PrivateSessionBus(const std::string& configFile = std::string())
	{
		if (access("/usr/bin/dbus-daemon", X_OK) != 0)
			return;
		int fds[2];
		if (pipe2(fds, O_CLOEXEC) != 0)
			return;
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
		posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
		std::string config = configFile.empty() ? "--session" : "--config-file=" + configFile;
		const char* argv[] = {"dbus-daemon", config.c_str(), "--nofork", "--print-address=3",
			nullptr};
		posix_spawnattr_t attributes;
		posix_spawnattr_init(&attributes);
		posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
		posix_spawnattr_setpgroup(&attributes, 0);
		int failed = posix_spawn(&fPid, "/usr/bin/dbus-daemon", &actions, &attributes,
			(char**)argv, environ);
		posix_spawnattr_destroy(&attributes);
		posix_spawn_file_actions_destroy(&actions);
		close(fds[1]);
		if (failed != 0) {
			fPid = -1;
			close(fds[0]);
			return;
		}
		pollfd pfd = {fds[0], POLLIN, 0};
		while (poll(&pfd, 1, 10000) > 0) {
			char c;
			if (read(fds[0], &c, 1) != 1 || c == '\n')
				break;
			fAddress += c;
		}
		close(fds[0]);
		if (!fAddress.empty())
			setenv("DBUS_SESSION_BUS_ADDRESS", fAddress.c_str(), 1);
	}

	~PrivateSessionBus()
	{
		if (fPid > 0) {
			kill(-fPid, SIGTERM);
			int status;
			waitpid(fPid, &status, 0);
		}
		if (!fAddress.empty())
			unsetenv("DBUS_SESSION_BUS_ADDRESS");
	}

	PrivateSessionBus(const PrivateSessionBus&) = delete;
	PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

	// Empty when the bus did not start.
	const std::string& Address() const { return fAddress; }

private:
	pid_t fPid = -1;
	std::string fAddress;
};

}  // namespace test

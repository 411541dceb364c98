// An X server of the test's own. Tests that click with xdotool and look for
// "the" pop-up must not share a display with tests running in parallel, so
// each starts its own Xvfb on a free display (-displayfd) and points
// DISPLAY at it; the children inherit it. Without Xvfb the display of the
// environment is used as it is.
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

class PrivateX {
public:
	PrivateX()
	{
		if (access("/usr/bin/Xvfb", X_OK) == 0 && Start())
			return;
		const char* display = getenv("DISPLAY");
		if (display != nullptr && *display != '\0')
			fDisplay = display;
	}

	~PrivateX()
	{
		if (fPid > 0) {
			kill(fPid, SIGTERM);
			int status;
			waitpid(fPid, &status, 0);
			// Later tests of the same process get the display they had.
			if (fHadDisplay)
				setenv("DISPLAY", fPreviousDisplay.c_str(), 1);
			else
				unsetenv("DISPLAY");
		}
	}

	PrivateX(const PrivateX&) = delete;
	PrivateX& operator=(const PrivateX&) = delete;

	// Empty when there is no display to use.
	const std::string& Display() const { return fDisplay; }
	// Whether the display is the test's own server.
	bool IsPrivate() const { return fPid > 0; }

private:
	bool Start()
	{
		int fds[2];
		if (pipe2(fds, O_CLOEXEC) != 0)
			return false;
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
		posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
		const char* argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24",
			"-nolisten", "tcp", "-noreset", nullptr};
		int failed = posix_spawn(&fPid, "/usr/bin/Xvfb", &actions, nullptr, (char**)argv, environ);
		posix_spawn_file_actions_destroy(&actions);
		close(fds[1]);
		if (failed != 0) {
			fPid = -1;
			close(fds[0]);
			return false;
		}
		std::string number;
		pollfd pfd = {fds[0], POLLIN, 0};
		while (poll(&pfd, 1, 10000) > 0) {
			char c;
			if (read(fds[0], &c, 1) != 1 || c == '\n')
				break;
			number += c;
		}
		close(fds[0]);
		if (number.empty())
			return false;
		fDisplay = ":" + number;
		const char* previous = getenv("DISPLAY");
		fHadDisplay = previous != nullptr;
		if (previous != nullptr)
			fPreviousDisplay = previous;
		setenv("DISPLAY", fDisplay.c_str(), 1);
		return true;
	}

	pid_t fPid = -1;
	std::string fDisplay;
	bool fHadDisplay = false;
	std::string fPreviousDisplay;
};

}  // namespace test

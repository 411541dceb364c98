// The virtual pointer helper (helpers/virtual_pointer.cpp), driven through
// its standard input: the headless compositor's seat has no pointer of its
// own.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "HeadlessSway.h"
#include "TestEnvironment.h"

namespace test {

class VirtualPointer {
public:
	explicit VirtualPointer(const HeadlessSway& sway)
	{
		int in[2], out[2];
		if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
			return;
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
		posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
		std::string program = binary_path("tests/platform/display/wayland/wl_virtual_pointer");
		std::string display = sway.WaylandDisplay();
		char* argv[] = {program.data(), nullptr};
		char* envp[] = {display.data(), nullptr};
		if (posix_spawn(&fPid, program.c_str(), &actions, nullptr, argv, envp) != 0)
			fPid = -1;
		posix_spawn_file_actions_destroy(&actions);
		close(in[0]);
		close(out[1]);
		fIn = in[1];
		fOut = out[0];
		fReady = ReadLine().rfind("ready", 0) == 0;
	}

	~VirtualPointer()
	{
		if (fIn >= 0)
			close(fIn);
		if (fPid > 0) {
			int status;
			waitpid(fPid, &status, 0);
		}
		if (fOut >= 0)
			close(fOut);
	}

	bool Ready() const { return fReady; }

	// Sends one command and waits until the compositor has processed it.
	bool Do(const std::string& command)
	{
		std::string line = command + "\n";
		if (write(fIn, line.data(), line.size()) != (ssize_t)line.size())
			return false;
		return ReadLine() == "ok";
	}

	bool MoveTo(int x, int y) { return Do("move " + std::to_string(x) + " " + std::to_string(y)); }

private:
	std::string ReadLine()
	{
		std::string line;
		pollfd pfd = {fOut, POLLIN, 0};
		while (poll(&pfd, 1, 20000) > 0) {
			char c;
			if (read(fOut, &c, 1) != 1 || c == '\n')
				break;
			line += c;
		}
		return line;
	}

	pid_t fPid = -1;
	int fIn = -1;
	int fOut = -1;
	bool fReady = false;
};

}  // namespace test

// What the compositor harnesses (HeadlessSway, NestedWeston, HeadlessKWin)
// share about running their compositor as a child: starting it with its
// output in a log file and a clean environment, seeing its socket come up,
// and ending it for certain when the harness goes.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestEnvironment.h"

namespace test {

// Starts args[0] (a path, no PATH search) with exactly `env`, standard input
// from /dev/null and standard output and error into `log` (made afresh).
// The child's pid, or -1 when it could not be started.
inline pid_t spawn_logged(const std::vector<std::string>& args,
	const std::vector<std::string>& env, const std::string& log)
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

// Whether the child has ended; it is reaped if so.
inline bool child_ended(pid_t pid)
{
	int status;
	return waitpid(pid, &status, WNOHANG) == pid;
}

// Whether `path` is a socket file (it exists from bind, before listen).
inline bool is_socket(const std::string& path)
{
	struct stat st;
	return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Whether a client can connect to the socket at `path` now.
inline bool socket_accepts(const std::string& path)
{
	if (!is_socket(path))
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

// Asks the compositor to end and reaps it; one still starting up may not
// act on SIGTERM yet, so it is killed after 5 s.
inline void stop_compositor(pid_t pid)
{
	if (pid <= 0)
		return;
	kill(pid, SIGTERM);
	int status;
	if (!wait_for([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 5)) {
		kill(pid, SIGKILL);
		waitpid(pid, &status, 0);
	}
}

}  // namespace test

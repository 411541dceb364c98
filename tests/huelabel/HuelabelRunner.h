// Running the huelabel executable for a test: arguments without a shell,
// optional bytes on its standard input, and its standard output, standard
// error and exit status collected in full.
#pragma once

#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestEnvironment.h"

extern char** environ;

namespace huelabel_test {

struct Result {
	std::string out;
	std::string err;
	int code = -1;  // exit status, -1 when it did not exit normally
};

inline std::string program()
{
	return test::binary_path("huelabel/huelabel");
}

inline Result run(const std::vector<std::string>& args, const std::string& input = "")
{
	Result result;
	int in[2], out[2], err[2];
	if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
		return result;
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
	posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
	posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
	std::vector<std::string> strings{program()};
	strings.insert(strings.end(), args.begin(), args.end());
	std::vector<char*> argv;
	for (std::string& s : strings)
		argv.push_back(s.data());
	argv.push_back(nullptr);
	pid_t pid;
	int spawned = posix_spawn(&pid, strings[0].c_str(), &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	close(in[0]);
	close(out[1]);
	close(err[1]);
	if (spawned != 0) {
		close(in[1]);
		close(out[0]);
		close(err[0]);
		return result;
	}
	// Feeds the input and drains both outputs together, so a child that
	// writes much before it reads everything never blocks on a full pipe.
	signal(SIGPIPE, SIG_IGN);
	size_t written = 0;
	int inFd = in[1];
	if (input.empty()) {
		close(inFd);
		inFd = -1;
	}
	bool outOpen = true, errOpen = true;
	while (outOpen || errOpen || inFd >= 0) {
		pollfd fds[3] = {{outOpen ? out[0] : -1, POLLIN, 0}, {errOpen ? err[0] : -1, POLLIN, 0},
			{inFd, POLLOUT, 0}};
		if (poll(fds, 3, -1) < 0)
			break;
		char buffer[65536];
		for (int k = 0; k < 2; k++) {
			if (fds[k].revents == 0)
				continue;
			ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
			if (n <= 0) {
				(k == 0 ? outOpen : errOpen) = false;
				continue;
			}
			(k == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
		}
		if (inFd >= 0 && fds[2].revents != 0) {
			ssize_t n = write(inFd, input.data() + written, input.size() - written);
			if (n > 0)
				written += static_cast<size_t>(n);
			if (n <= 0 || written == input.size()) {
				close(inFd);
				inFd = -1;
			}
		}
	}
	close(out[0]);
	close(err[0]);
	int status = 0;
	waitpid(pid, &status, 0);
	result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	return result;
}

// Splits NUL-terminated records.
inline std::vector<std::string> split0(const std::string& text)
{
	std::vector<std::string> records;
	std::string current;
	for (char c : text) {
		if (c == '\0') {
			records.push_back(current);
			current.clear();
		} else {
			current.push_back(c);
		}
	}
	return records;
}

}  // namespace huelabel_test

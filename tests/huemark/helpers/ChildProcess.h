// A child program started for a test: its standard output is collected
// through a pipe as it arrives, and it is killed when it outlives the
// test's patience, so a lost window or a hung loop fails instead of hanging.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace test {

class ChildProcess {
public:
	// Starts `program` with `args` (argv[1..]) in `workingDir` (empty: the
	// test's own), with the test's environment plus `extraEnv` ("NAME=value").
	// With `captureErrors` its standard error is collected too (Errors()),
	// else it goes to the test's.
	ChildProcess(const std::string& program, const std::vector<std::string>& args,
		const std::vector<std::string>& extraEnv = {}, const std::string& workingDir = "",
		bool captureErrors = false)
	{
		int fds[2];
		if (pipe2(fds, O_CLOEXEC) != 0)
			return;
		int errorFds[2] = {-1, -1};
		if (captureErrors && pipe2(errorFds, O_CLOEXEC) != 0) {
			close(fds[0]);
			close(fds[1]);
			return;
		}
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
		if (captureErrors)
			posix_spawn_file_actions_adddup2(&actions, errorFds[1], STDERR_FILENO);
		if (!workingDir.empty())
			posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());

		std::vector<std::string> argStrings;
		argStrings.push_back(program);
		argStrings.insert(argStrings.end(), args.begin(), args.end());
		std::vector<char*> argv;
		for (std::string& s : argStrings)
			argv.push_back(s.data());
		argv.push_back(nullptr);

		std::vector<std::string> envStrings;
		for (char** e = environ; *e != nullptr; e++)
			envStrings.push_back(*e);
		envStrings.insert(envStrings.end(), extraEnv.begin(), extraEnv.end());
		std::vector<char*> envp;
		for (std::string& s : envStrings)
			envp.push_back(s.data());
		envp.push_back(nullptr);

		if (posix_spawn(&fPid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
			fPid = -1;
		posix_spawn_file_actions_destroy(&actions);
		close(fds[1]);
		fReadFd = fds[0];
		fReader = std::thread([this] { ReadLoop(fReadFd, &fOutput); });
		if (captureErrors) {
			close(errorFds[1]);
			fErrorFd = errorFds[0];
			fErrorReader = std::thread([this] { ReadLoop(fErrorFd, &fErrors); });
		}
	}

	~ChildProcess()
	{
		if (fPid > 0 && !fExited) {
			kill(fPid, SIGKILL);
			int status;
			waitpid(fPid, &status, 0);
		}
		if (fReader.joinable())
			fReader.join();
		if (fErrorReader.joinable())
			fErrorReader.join();
		if (fReadFd >= 0)
			close(fReadFd);
		if (fErrorFd >= 0)
			close(fErrorFd);
	}

	bool Started() const { return fPid > 0; }
	pid_t Pid() const { return fPid; }

	std::string Output()
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fOutput;
	}

	// Standard error so far, when it is captured.
	std::string Errors()
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fErrors;
	}

	// Waits until the output contains `text`; false after `seconds`.
	bool WaitForOutput(const std::string& text, double seconds)
	{
		auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
		while (std::chrono::steady_clock::now() < end) {
			if (Output().find(text) != std::string::npos)
				return true;
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		return Output().find(text) != std::string::npos;
	}

	// Waits for the child to end; false (the child still running) after
	// `seconds`. *exitCode gets the exit status, or -signal.
	bool Wait(double seconds, int* exitCode = nullptr)
	{
		auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
		while (!fExited) {
			int status;
			pid_t r = waitpid(fPid, &status, WNOHANG);
			if (r == fPid) {
				fExited = true;
				fStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
				break;
			}
			if (r < 0)
				return false;
			if (std::chrono::steady_clock::now() >= end) {
				if (seconds > 0)
					PrintStacks();
				return false;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		if (fReader.joinable())
			fReader.join();
		if (fErrorReader.joinable())
			fErrorReader.join();
		if (exitCode != nullptr)
			*exitCode = fStatus;
		return true;
	}

	bool Running()
	{
		if (fExited)
			return false;
		return !Wait(0);
	}

private:
	// A child that outlived a wait is about to fail its test: what each of
	// its threads is doing then tells a hang from slowness. gdb attaches as
	// root (CI) or where ptrace allows; without it nothing is printed.
	void PrintStacks()
	{
		if (access("/usr/bin/gdb", X_OK) != 0)
			return;
		std::string command = "timeout 60 /usr/bin/gdb -p " + std::to_string(fPid)
			+ " -batch -nx -ex 'thread apply all bt 40' 2>&1 | grep -v '^\\[New LWP' >&2";
		fprintf(stderr, "--- threads of the child %d, which has not ended:\n", fPid);
		if (system(command.c_str()) != 0)
			fprintf(stderr, "--- (gdb could not show them)\n");
	}

	void ReadLoop(int fd, std::string* into)
	{
		char buffer[4096];
		for (;;) {
			ssize_t n = read(fd, buffer, sizeof(buffer));
			if (n <= 0)
				break;
			std::lock_guard<std::mutex> lock(fLock);
			into->append(buffer, n);
		}
	}

	pid_t fPid = -1;
	int fReadFd = -1;
	int fErrorFd = -1;
	bool fExited = false;
	int fStatus = 0;
	std::thread fReader;
	std::thread fErrorReader;
	std::mutex fLock;
	std::string fOutput;
	std::string fErrors;
};

}  // namespace test

// A child program whose standard output a test reads line by line, each
// read with a timeout, and which is killed when the object goes. Standard
// input, when asked for, is a pipe the test writes to.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "TestEnvironment.h"

namespace test {

class ChildLines {
public:
	explicit ChildLines(const std::vector<std::string>& args, const std::string& input = "",
		bool withInput = false)
	{
		int out[2], in[2] = {-1, -1};
		if (pipe2(out, O_CLOEXEC) != 0)
			return;
		if (withInput && pipe2(in, O_CLOEXEC) != 0)
			return;
		fPid = fork();
		if (fPid == 0) {
			dup2(out[1], 1);
			if (withInput)
				dup2(in[0], 0);
			exec_in_child(args);
		}
		close(out[1]);
		fOut = out[0];
		if (withInput) {
			close(in[0]);
			// A short write shows in the test as the child's wrong input.
			size_t done = 0;
			while (done < input.size()) {
				ssize_t n = write(in[1], input.data() + done, input.size() - done);
				if (n <= 0)
					break;
				done += (size_t)n;
			}
			close(in[1]);
		}
	}

	~ChildLines()
	{
		if (fPid > 0) {
			kill(fPid, SIGKILL);
			waitpid(fPid, nullptr, 0);
		}
		if (fOut >= 0)
			close(fOut);
	}

	ChildLines(const ChildLines&) = delete;
	ChildLines& operator=(const ChildLines&) = delete;

	bool Started() const { return fPid > 0 && fOut >= 0; }

	// Asks the child to end (SIGTERM), so it can take its own children
	// with it; killed after `seconds` if it has not.
	void Terminate(double seconds = 10)
	{
		if (fPid <= 0)
			return;
		kill(fPid, SIGTERM);
		if (wait_for_child(fPid, seconds) < 0) {
			kill(fPid, SIGKILL);
			waitpid(fPid, nullptr, 0);
		}
		fPid = -1;
	}
	pid_t Pid() const { return fPid; }

	// Waits for the child to end by itself: its exit status (128 + the
	// signal when a signal ended it), or -1 when it has not ended within
	// `seconds`.
	int Wait(double seconds = 30)
	{
		if (fPid <= 0)
			return -1;
		int status = wait_for_child(fPid, seconds);
		if (status < 0)
			return -1;
		fPid = -1;
		return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
	}

	// The next line without its newline; "" after `seconds` or at the end.
	std::string ReadLine(double seconds = 30)
	{
		auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
		for (;;) {
			size_t end = fBuffer.find('\n');
			if (end != std::string::npos) {
				std::string line = fBuffer.substr(0, end);
				fBuffer.erase(0, end + 1);
				return line;
			}
			auto left = std::chrono::duration_cast<std::chrono::microseconds>(
				deadline - std::chrono::steady_clock::now()).count();
			if (left <= 0 || fOut < 0 || fEnded)
				return "";
			fd_set set;
			FD_ZERO(&set);
			FD_SET(fOut, &set);
			timeval wait = {(time_t)(left / 1000000), (suseconds_t)(left % 1000000)};
			if (select(fOut + 1, &set, nullptr, nullptr, &wait) <= 0)
				return "";
			char chunk[512];
			ssize_t n = read(fOut, chunk, sizeof(chunk));
			if (n <= 0) {
				fEnded = true;
				return "";
			}
			fBuffer.append(chunk, (size_t)n);
		}
	}

	// Lines until one starts with `prefix` (returned) or `seconds` pass ("").
	std::string ReadUntil(const std::string& prefix, double seconds = 30)
	{
		auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
		for (;;) {
			double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now())
				.count();
			if (left <= 0)
				return "";
			std::string line = ReadLine(left);
			if (line.empty() && (fEnded || std::chrono::steady_clock::now() >= deadline))
				return "";
			if (line.compare(0, prefix.size(), prefix) == 0)
				return line;
		}
	}

private:
	pid_t fPid = -1;
	int fOut = -1;
	bool fEnded = false;  // the child closed its output
	std::string fBuffer;
};

}  // namespace test

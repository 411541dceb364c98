// Running the probe programs (helpers/AppProbe.cpp) as real child processes
// and reading the event log they append to.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <SupportDefs.h>

#include "TestEnvironment.h"

extern char** environ;

namespace probe {

constexpr const char* kMultiSignature = "application/x-vnd.huemark-test-probe";
constexpr const char* kSingleSignature = "application/x-vnd.huemark-test-single-probe";

// The build tree as compiled into this test executable, so the paths hold
// whatever directory ctest runs the test in.
inline std::string build_path(const std::string& relative)
{
	return std::string(HUEMARK_BINARY_DIR) + "/" + relative;
}
inline std::string multi_path() { return build_path("tests/platform/app/app_probe"); }
inline std::string single_path() { return build_path("tests/platform/app/app_single_probe"); }

// Starts `program` with the arguments and extra NAME=value environment
// entries; returns its pid or -1.
inline pid_t start(const std::string& program, const std::vector<std::string>& arguments,
	const std::vector<std::string>& extraEnvironment = {})
{
	std::vector<std::string> argvStrings = {program};
	argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
	std::vector<std::string> envStrings;
	// The extra entries replace inherited ones of the same name.
	for (char** e = environ; *e != nullptr; e++) {
		std::string entry = *e;
		bool replaced = false;
		for (const std::string& extra : extraEnvironment) {
			if (entry.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0)
				replaced = true;
		}
		if (!replaced)
			envStrings.push_back(entry);
	}
	envStrings.insert(envStrings.end(), extraEnvironment.begin(), extraEnvironment.end());
	std::vector<char*> argv, envp;
	for (auto& s : argvStrings)
		argv.push_back(s.data());
	argv.push_back(nullptr);
	for (auto& s : envStrings)
		envp.push_back(s.data());
	envp.push_back(nullptr);
	pid_t pid = -1;
	if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
		return -1;
	return pid;
}

// The child's exit code, or -1 (killed, or still running after the timeout,
// in which case it is killed).
inline int wait_exit(pid_t pid, int seconds = 20)
{
	bigtime_t deadline = system_time() + seconds * 1000000LL;
	for (;;) {
		int status = 0;
		pid_t done = waitpid(pid, &status, WNOHANG);
		if (done == pid)
			return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
		if (done < 0 || system_time() > deadline) {
			kill(pid, SIGKILL);
			waitpid(pid, &status, 0);
			return -1;
		}
		snooze(5000);
	}
}

// The log's lines without the leading pid, from processes in `pids` (all
// when empty).
inline std::vector<std::string> events(const std::string& log, pid_t pid = -1)
{
	std::vector<std::string> result;
	std::istringstream in(test::read_file(log));
	std::string line;
	while (std::getline(in, line)) {
		size_t space = line.find(' ');
		if (space == std::string::npos)
			continue;
		if (pid > 0 && std::stol(line.substr(0, space)) != pid)
			continue;
		result.push_back(line.substr(space + 1));
	}
	return result;
}

// Waits until some process logged `event` (exactly); false after the timeout.
inline bool wait_for_event(const std::string& log, const std::string& event, int seconds = 15,
	pid_t* from = nullptr)
{
	bigtime_t deadline = system_time() + seconds * 1000000LL;
	while (system_time() < deadline) {
		std::istringstream in(test::read_file(log));
		std::string line;
		while (std::getline(in, line)) {
			size_t space = line.find(' ');
			if (space != std::string::npos && line.substr(space + 1) == event) {
				if (from != nullptr)
					*from = std::stol(line.substr(0, space));
				return true;
			}
		}
		snooze(10000);
	}
	return false;
}

}  // namespace probe

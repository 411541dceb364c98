// Catches what the code under test prints to standard output, through the
// file descriptor, so printf from any layer is caught in order.
#pragma once

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "TestEnvironment.h"

namespace test {

class StdoutCapture {
public:
	StdoutCapture()
	{
		fflush(stdout);
		fPath = sandbox_root() + "/stdout-" + std::to_string(getpid()) + "-"
			+ std::to_string(sCounter++);
		int fd = open(fPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
		fSaved = dup(STDOUT_FILENO);
		dup2(fd, STDOUT_FILENO);
		close(fd);
	}
	~StdoutCapture() { Stop(); }

	// Restores standard output and returns everything printed meanwhile.
	std::string Stop()
	{
		if (fSaved >= 0) {
			fflush(stdout);
			dup2(fSaved, STDOUT_FILENO);
			close(fSaved);
			fSaved = -1;
			fText = read_file(fPath);
			unlink(fPath.c_str());
		}
		return fText;
	}

private:
	static inline int sCounter = 0;
	std::string fPath;
	std::string fText;
	int fSaved = -1;
};

}  // namespace test

// Keeps the labelling engine's trace off standard output: the engine prints
// every step with printf, which a command-line tool must not do unless asked
// (--trace). While an object lives, file descriptor 1 points to /dev/null;
// the destructor flushes what the engine buffered (into /dev/null) and puts
// the real standard output back. Nothing else may write to stdout meanwhile.
#pragma once

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

class QuietStdout {
public:
	explicit QuietStdout(bool quiet)
	{
		if (!quiet)
			return;
		fflush(stdout);
		fSaved = dup(STDOUT_FILENO);
		int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
		if (fSaved < 0 || null < 0 || dup2(null, STDOUT_FILENO) < 0) {
			// Without /dev/null the trace would reach the caller; better
			// than losing standard output for the rest of the run.
			if (fSaved >= 0)
				close(fSaved);
			fSaved = -1;
		}
		if (null >= 0)
			close(null);
	}
	~QuietStdout()
	{
		if (fSaved < 0)
			return;
		fflush(stdout);
		dup2(fSaved, STDOUT_FILENO);
		close(fSaved);
	}
	QuietStdout(const QuietStdout&) = delete;
	QuietStdout& operator=(const QuietStdout&) = delete;

private:
	int fSaved = -1;
};

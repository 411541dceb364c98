// Standard output goes to /dev/null while the object lives: the programs'
// trace lines are still formatted and written, but would otherwise drown
// the benchmark's report.
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace bench {

class QuietStdout {
public:
	QuietStdout()
	{
		fflush(stdout);
		fSaved = dup(1);
		int null = open("/dev/null", O_WRONLY);
		dup2(null, 1);
		close(null);
	}
	~QuietStdout()
	{
		fflush(stdout);
		dup2(fSaved, 1);
		close(fSaved);
	}
	QuietStdout(const QuietStdout&) = delete;
	QuietStdout& operator=(const QuietStdout&) = delete;

private:
	int fSaved;
};

}  // namespace bench

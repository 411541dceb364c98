// set_stdout_buffering: line buffering for a terminal, blocks for the rest.
#include "StdoutBuffering.h"

#include <cstdio>

#include <unistd.h>

namespace platform {

void set_stdout_buffering()
{
	if (isatty(STDOUT_FILENO))
		setvbuf(stdout, nullptr, _IOLBF, 0);
	else
		setvbuf(stdout, nullptr, _IOFBF, 64 * 1024);
}

}  // namespace platform

// Entry point of the labelling program.
#include <cstdio>

#include "Huemark.h"

int main()
{
	// The trace is read through pipes by scripts and tests as it happens,
	// so every line must leave the process when it is printed.
	setvbuf(stdout, NULL, _IOLBF, 0);

	Huemark* app = new Huemark();
	app->Run();
	// Non-zero when a file failed, so scripts and file managers can tell.
	int status = app->ExitStatus();
	delete app;
	return status;
}

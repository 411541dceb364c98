// HuemarkFiles: a live window of the labelled files on the mounted volumes.
#include <stdio.h>

#include "FilesApp.h"

int main()
{
	// The trace is meant to be read while the program runs, also when
	// standard output is a file or a pipe.
	setvbuf(stdout, NULL, _IOLBF, 0);
	FilesApp* app = new FilesApp();
	app->Run();
	delete app;
	return 0;
}

// HuemarkIndexer: the "Make Labels Searchable" preferences.
#include <stdio.h>

#include "ML_app.h"

int main()
{
	// The trace is meant to be read while the program runs, also when
	// standard output is a file or a pipe.
	setvbuf(stdout, NULL, _IOLBF, 0);
	ML_app* app = new ML_app();
	app->Run();
	delete app;
	return 0;
}

// HuemarkIndexer: the "Make Labels Searchable" preferences. --help and
// --version are answered here, before the application exists, so neither
// opens a window; the program takes no other arguments.
#include <stdio.h>
#include <string.h>

#include "ML_app.h"

int main(int argc, char** argv)
{
	// The trace is meant to be read while the program runs, also when
	// standard output is a file or a pipe.
	setvbuf(stdout, NULL, _IOLBF, 0);
	if (argc >= 2 && strcmp(argv[1], "--help") == 0) {
		fputs("Usage: HuemarkIndexer [--help | --version]\n"
			"\n"
			"Opens the \"Volumes\" window: each mounted volume that takes attributes,\n"
			"with a live count of its labelled files, a box that gives it the label\n"
			"index or takes it away, and \"Reindex\" to bring in files labelled before\n"
			"the index existed. See HuemarkIndexer(1).\n", stdout);
		return 0;
	}
	if (argc >= 2 && strcmp(argv[1], "--version") == 0) {
		printf("HuemarkIndexer %s\n", HUEMARK_VERSION);
		return 0;
	}
	ML_app* app = new ML_app();
	app->Run();
	delete app;
	return 0;
}

// Entry point of the labelling program. The few options are read here,
// before the application exists, so none of them opens a window; every
// other argument is a file for the picker ("--" first lets a file's name
// start with "--").
#include <cstdio>
#include <cstring>

#include "FileManagerActions.h"
#include "Huemark.h"

namespace {

const char kUsage[] =
	"Usage: Huemark [FILE...]\n"
	"       Huemark -- FILE...\n"
	"       Huemark --install-actions | --remove-actions | --help | --version\n"
	"\n"
	"Labels the FILEs: a menu of colour labels opens at the mouse pointer and the\n"
	"label picked is written to each file's META:label attribute. Without FILEs,\n"
	"opens the settings window.\n"
	"\n"
	"  --install-actions  add \"Label…\" to your file managers' right-click menus\n"
	"                     (Thunar, Nemo, Caja, Nautilus, PCManFM, Dolphin)\n"
	"  --remove-actions   take those entries out again\n"
	"  --help             show this text\n"
	"  --version          show the version\n"
	"\n"
	"Only the first argument can be an option. Name a file that starts with\n"
	"\"--\" as ./--name, or after \"--\". See Huemark(1).\n";

}  // namespace

int main(int argc, char** argv)
{
	// The trace is read through pipes by scripts and tests as it happens,
	// so every line must leave the process when it is printed.
	setvbuf(stdout, NULL, _IOLBF, 0);

	if (argc >= 2) {
		const char* option = argv[1];
		if (strcmp(option, "--help") == 0) {
			fputs(kUsage, stdout);
			return 0;
		}
		if (strcmp(option, "--version") == 0) {
			printf("Huemark %s\n", HUEMARK_VERSION);
			return 0;
		}
		if (strcmp(option, "--install-actions") == 0) {
			std::string command = actions::huemark_command();
			if (command.empty()) {
				fprintf(stderr, "Huemark: this executable's path cannot go into an action; "
					"put Huemark on PATH and run this again\n");
				return 1;
			}
			return actions::install_actions(command, stdout) == B_OK ? 0 : 1;
		}
		if (strcmp(option, "--remove-actions") == 0)
			return actions::remove_actions(stdout) == B_OK ? 0 : 1;
	}

	Huemark* app = new Huemark();
	app->Run();
	delete app;
	return 0;
}

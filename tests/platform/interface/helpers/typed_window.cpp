// Shows one window of the type named on the command line, for the test of
// what the X11 backend tells window managers:
//   typed_window titled|modal|floating|bordered|popup
// The window is titled "TYPE probe". The program prints "ready" once shown
// and ends when killed or after 60 seconds.
#include <cstdio>
#include <cstring>
#include <string>

#include <OS.h>
#include <Window.h>

int main(int argc, char** argv)
{
	if (argc != 2)
		return 2;
	struct Kind {
		const char* name;
		window_type type;
	};
	const Kind kinds[] = {{"titled", B_TITLED_WINDOW}, {"modal", B_MODAL_WINDOW},
		{"floating", B_FLOATING_WINDOW}, {"bordered", B_BORDERED_WINDOW},
		{"popup", B_POPUP_MENU_WINDOW}};
	for (const Kind& kind : kinds) {
		if (strcmp(argv[1], kind.name) != 0)
			continue;
		std::string title = std::string(kind.name) + " probe";
		BWindow* window = new BWindow(BRect(40, 40, 139, 99), title.c_str(), kind.type, 0);
		window->Show();
		printf("ready\n");
		fflush(stdout);
		snooze(60000000);
		return 0;
	}
	return 2;
}

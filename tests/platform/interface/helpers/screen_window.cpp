// A titled window on the X display for the screen-change tests:
//   screen_window LEFT TOP RIGHT BOTTOM [watch]
// prints "ready" once shown, then after each screen change, once the window
// kit has dealt with it, "settled SCREEN_L T R B FRAME_L T R B": what
// BScreen::Frame says then and where the window is. With "watch" (for a
// display that sends windows no screen change) the main thread prints
// "screen L T R B" whenever BScreen::Frame answers something new instead.
// It ends when killed or after 60 seconds.
#include <cstdio>
#include <cstdlib>

#include <Message.h>
#include <OS.h>
#include <Screen.h>
#include <Window.h>

namespace {

const uint32 kSettled = 'setl';

void print_rect(BRect r)
{
	printf(" %d %d %d %d", (int)r.left, (int)r.top, (int)r.right, (int)r.bottom);
}

class ScreenWindow : public BWindow {
public:
	explicit ScreenWindow(BRect frame)
		: BWindow(frame, "Screen probe", B_TITLED_WINDOW, 0)
	{
	}

	// The hook runs before the window is brought back on screen; the
	// message it posts is handled after that.
	void ScreenChanged(BRect screenFrame, color_space depth) override
	{
		PostMessage(kSettled);
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != kSettled) {
			BWindow::MessageReceived(message);
			return;
		}
		printf("settled");
		print_rect(BScreen(this).Frame());
		print_rect(Frame());
		printf("\n");
		fflush(stdout);
	}
};

}  // namespace

int main(int argc, char** argv)
{
	if (argc != 5 && argc != 6)
		return 2;
	BRect frame(atof(argv[1]), atof(argv[2]), atof(argv[3]), atof(argv[4]));
	ScreenWindow* window = new ScreenWindow(frame);
	window->Show();
	printf("ready\n");
	fflush(stdout);
	if (argc == 6) {
		BRect last;
		for (int i = 0; i < 6000; i++) {
			BRect now = BScreen().Frame();
			if (now != last) {
				printf("screen");
				print_rect(now);
				printf("\n");
				fflush(stdout);
				last = now;
			}
			snooze(10000);
		}
		return 0;
	}
	snooze(60000000);
	return 0;
}

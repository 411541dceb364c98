// A window on the Wayland display for the backend's tests. Prints "ready"
// once it has shown a frame, "frame W H" when the compositor resizes it,
// "down X Y BUTTONS" for each click (view coordinates), "quit" when asked to
// close; ends when the window is gone. "fixed" makes its size fixed,
// "limited" keeps it between 200x150 and 400x260.
#include <cstdio>
#include <cstring>

#include <DisplayTesting.h>
#include <Message.h>
#include <OS.h>
#include <View.h>
#include <Window.h>

namespace {

class ClickView : public BView {
public:
	ClickView(BRect frame) : BView(frame, "clicks", B_FOLLOW_ALL_SIDES, B_WILL_DRAW) {}

	void MouseDown(BPoint where) override
	{
		int32 buttons = 0;
		Window()->CurrentMessage()->FindInt32("buttons", &buttons);
		printf("down %g %g %d\n", where.x, where.y, (int)buttons);
		fflush(stdout);
	}

	void Draw(BRect) override
	{
		SetHighColor(40, 120, 200);
		FillRect(Bounds());
	}
};

class TestWindow : public BWindow {
public:
	TestWindow(bool fixed, bool limited)
		: BWindow(BRect(0, 0, 299, 199), "Tiled", B_TITLED_WINDOW, fixed ? (uint32)B_NOT_RESIZABLE : 0u)
	{
		AddChild(new ClickView(Bounds()));
		if (limited)
			SetSizeLimits(199, 399, 149, 259);
	}

	void FrameResized(float width, float height) override
	{
		printf("frame %g %g\n", width + 1, height + 1);
		fflush(stdout);
		BWindow::FrameResized(width, height);
	}

	bool QuitRequested() override
	{
		printf("quit\n");
		fflush(stdout);
		return true;
	}
};

}  // namespace

int main(int argc, char** argv)
{
	bool fixed = argc > 1 && strcmp(argv[1], "fixed") == 0;
	bool limited = argc > 1 && strcmp(argv[1], "limited") == 0;
	TestWindow* window = new TestWindow(fixed, limited);
	window->Show();
	thread_id thread = window->Thread();
	if (platform::testing::find_window("Tiled", 10000000) == NULL)
		return 3;
	printf("ready\n");
	fflush(stdout);
	status_t result;
	wait_for_thread(thread, &result);
	return 0;
}

// From BPopUpMenu::Go to the menu mapped and its pixels on the X display,
// against the floor: a bare Xlib client mapping an override-redirect window
// of the same size and putting the same pixels into it. Both are watched
// the same way, by a separate observer connection that sees the MapNotify
// on the root window and then reads the window back until the screen holds
// exactly the expected pixels. Report the ratio of the two real times.
// Needs DISPLAY (an Xvfb is fine).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include <DisplayTesting.h>
#include <MenuItem.h>
#include <PopUpMenu.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using Clock = std::chrono::steady_clock;

const char* const kLabels[] = {"no label", "Essential", "Hot", "Cool", "settings\xe2\x80\xa6"};
const BPoint kWhere(300, 200);

// What the menu looks like once drawn; the floor shows the same picture.
std::vector<uint32> sPixels;
int32 sWidth = 0, sHeight = 0;

// A second connection that only watches: it sees windows appear on the
// root and reads back what the screen shows.
Display* sObserver = NULL;

bool open_observer()
{
	if (sObserver != NULL)
		return true;
	if (getenv("DISPLAY") == NULL)
		return false;
	sObserver = XOpenDisplay(NULL);
	if (sObserver == NULL)
		return false;
	XSelectInput(sObserver, DefaultRootWindow(sObserver), SubstructureNotifyMask);
	XSync(sObserver, True);
	return true;
}

// Waits for an override-redirect top-level window to be mapped; its id.
::Window wait_for_map()
{
	for (;;) {
		XEvent event;
		XNextEvent(sObserver, &event);
		if (event.type == MapNotify && event.xmap.override_redirect)
			return event.xmap.window;
	}
}

bool shows(::Window window, const std::vector<uint32>& expected, int32 width, int32 height,
	int x = 0, int y = 0)
{
	XImage* image = XGetImage(sObserver, window, x, y, width, height, AllPlanes, ZPixmap);
	if (image == NULL)
		return false;
	bool same = true;
	for (int32 y = 0; y < height && same; y++)
		for (int32 x = 0; x < width && same; x++)
			same = ((uint32)XGetPixel(image, x, y) & 0xffffff) == expected[(size_t)y * width + x];
	XDestroyImage(image);
	return same;
}

// Until the window shows the pixels; false after a second, which counts as
// a failed run rather than a slow one.
bool wait_until_shown(::Window window, const std::vector<uint32>& expected, int32 width,
	int32 height)
{
	Clock::time_point give_up = Clock::now() + std::chrono::seconds(1);
	while (!shows(window, expected, width, height))
		if (Clock::now() > give_up)
			return false;
	return true;
}

// A window without a background starts with what the screen showed, so a
// picture left over from the last run would count as drawn at once.
bool screen_already_shows()
{
	return shows(DefaultRootWindow(sObserver), sPixels, sWidth, sHeight, (int)kWhere.x,
		(int)kWhere.y);
}

// A press outside the menu, as the server would deliver it to the grab
// window; the menu takes it as a dismissal.
void dismiss(::Window window)
{
	XEvent press = {};
	press.xbutton.type = ButtonPress;
	press.xbutton.window = window;
	press.xbutton.root = DefaultRootWindow(sObserver);
	press.xbutton.x = -10;
	press.xbutton.y = -10;
	press.xbutton.button = Button1;
	press.xbutton.same_screen = True;
	XSendEvent(sObserver, window, False, ButtonPressMask, &press);
	XFlush(sObserver);
}

BPopUpMenu* make_menu()
{
	BPopUpMenu* menu = new BPopUpMenu("templates", false, false);
	for (const char* label : kLabels)
		menu->AddItem(new BMenuItem(label, NULL));
	return menu;
}

// One opening: Go on its own thread (it blocks until the menu closes);
// the time from the call to the pixels on screen, or a negative duration on
// failure. A recording opening is not timed: it keeps the picture the menu
// draws, for the check and for the floor.
double open_once(BPopUpMenu* menu, bool record)
{
	std::atomic<int64_t> started{0};
	std::thread go([&] {
		started = Clock::now().time_since_epoch().count();
		menu->Go(kWhere, false, true);
	});
	::Window window = wait_for_map();
	if (record) {
		platform::DisplayWindow* shown = platform::testing::find_window("templates", 2000000);
		if (shown == NULL || !platform::testing::copy_pixels(shown, &sPixels, &sWidth, &sHeight))
			sPixels.clear();
	}
	bool ok = !sPixels.empty() && !record && wait_until_shown(window, sPixels, sWidth, sHeight);
	Clock::time_point drawn = Clock::now();
	dismiss(window);
	go.join();
	XSync(sObserver, True);
	if (record)
		return 0;
	if (!ok || screen_already_shows())
		return -1;
	return std::chrono::duration<double>(drawn - Clock::time_point(Clock::duration(started.load())))
		.count();
}

void BM_PopUpGoToDrawn(benchmark::State& state)
{
	if (!open_observer()) {
		state.SkipWithError("no X display (DISPLAY is not set or cannot be opened)");
		return;
	}
	BPopUpMenu* menu = make_menu();
	if (sPixels.empty())
		open_once(menu, true);
	for (auto _ : state) {
		double seconds = open_once(menu, false);
		if (seconds < 0) {
			state.SkipWithError("the menu never showed its pixels");
			break;
		}
		state.SetIterationTime(seconds);
	}
	delete menu;
	state.counters["width"] = sWidth;
	state.counters["height"] = sHeight;
}

// The least a client can do for the same picture: map an override-redirect
// window, wait for the map, put the pixels.
void BM_FloorXlibPopUpToDrawn(benchmark::State& state)
{
	if (!open_observer()) {
		state.SkipWithError("no X display (DISPLAY is not set or cannot be opened)");
		return;
	}
	if (sPixels.empty()) {
		BPopUpMenu* menu = make_menu();
		open_once(menu, true);
		delete menu;
	}
	Display* dpy = XOpenDisplay(NULL);
	if (dpy == NULL || sPixels.empty()) {
		state.SkipWithError("no picture of the menu to show");
		return;
	}
	int screen = DefaultScreen(dpy);
	GC gc = XCreateGC(dpy, DefaultRootWindow(dpy), 0, NULL);
	XImage* image = XCreateImage(dpy, DefaultVisual(dpy, screen), DefaultDepth(dpy, screen), ZPixmap,
		0, (char*)sPixels.data(), sWidth, sHeight, 32, sWidth * 4);
	image->byte_order = LSBFirst;
	for (auto _ : state) {
		Clock::time_point start = Clock::now();
		XSetWindowAttributes attributes = {};
		attributes.override_redirect = True;
		attributes.save_under = True;
		attributes.background_pixmap = None;
		attributes.event_mask = StructureNotifyMask | ExposureMask;
		::Window window = XCreateWindow(dpy, DefaultRootWindow(dpy), (int)kWhere.x, (int)kWhere.y,
			sWidth, sHeight, 0, CopyFromParent, InputOutput, CopyFromParent,
			CWOverrideRedirect | CWSaveUnder | CWBackPixmap | CWEventMask, &attributes);
		XMapRaised(dpy, window);
		XEvent event;
		do
			XNextEvent(dpy, &event);
		while (event.type != MapNotify);
		XPutImage(dpy, window, gc, image, 0, 0, 0, 0, sWidth, sHeight);
		XFlush(dpy);
		wait_for_map();
		bool ok = wait_until_shown(window, sPixels, sWidth, sHeight);
		Clock::time_point drawn = Clock::now();
		XDestroyWindow(dpy, window);
		XSync(dpy, True);
		XSync(sObserver, True);
		if (!ok || screen_already_shows()) {
			state.SkipWithError("the floor window never showed its pixels");
			break;
		}
		state.SetIterationTime(std::chrono::duration<double>(drawn - start).count());
	}
	image->data = NULL;
	XDestroyImage(image);
	XFreeGC(dpy, gc);
	XCloseDisplay(dpy);
	state.counters["width"] = sWidth;
	state.counters["height"] = sHeight;
}

BENCHMARK(BM_FloorXlibPopUpToDrawn)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_PopUpGoToDrawn)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();

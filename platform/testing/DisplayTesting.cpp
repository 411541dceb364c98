// The display-independent half of the testing API: finding windows and
// reading or saving what they last presented.
#include "DisplayTesting.h"

#include <functional>

#include <OS.h>

#include "Display.h"
#include "PngWriter.h"

namespace platform::testing {

namespace {

Display* display()
{
	return Display::TryGet(NULL);
}

// Runs `use` on the window under the display's serialisation when the
// display still knows it; false when it is gone (or was never one), so a
// window destroyed by its own thread meanwhile is never touched.
bool with_window(DisplayWindow* window, const std::function<void(DisplayWindow*)>& use)
{
	Display* d = display();
	if (d == NULL || window == NULL)
		return false;
	bool found = false;
	d->VisitWindows([&](DisplayWindow* w) {
		if (w == window && !found) {
			found = true;
			use(w);
		}
	});
	return found;
}

}  // namespace

std::vector<WindowInfo> list_windows()
{
	std::vector<WindowInfo> list;
	Display* d = display();
	if (d == NULL)
		return list;
	d->VisitWindows([&](DisplayWindow* w) {
		list.push_back(WindowInfo{w->title, w->frame, w->visible, (int32)w->type});
	});
	return list;
}

DisplayWindow* find_window(const char* title, bigtime_t timeout)
{
	bigtime_t deadline = system_time() + timeout;
	do {
		DisplayWindow* found = NULL;
		Display* d = display();
		if (d != NULL)
			d->VisitWindows([&](DisplayWindow* w) {
				if (found == NULL && w->visible && w->frameCount.load() > 0 && w->title == title)
					found = w;
			});
		if (found != NULL)
			return found;
		snooze(2000);
	} while (system_time() < deadline);
	return NULL;
}

bool wait_window_closed(const char* title, bigtime_t timeout)
{
	bigtime_t deadline = system_time() + timeout;
	do {
		bool found = false;
		Display* d = display();
		if (d != NULL)
			d->VisitWindows([&](DisplayWindow* w) { found = found || w->title == title; });
		if (!found)
			return true;
		snooze(2000);
	} while (system_time() < deadline);
	return false;
}

bool wait_for_new_frame(DisplayWindow* window, bigtime_t timeout)
{
	uint32 start = 0;
	if (!with_window(window, [&](DisplayWindow* w) { start = w->frameCount.load(); }))
		return false;
	bigtime_t deadline = system_time() + timeout;
	while (system_time() < deadline) {
		uint32 now = start;
		if (!with_window(window, [&](DisplayWindow* w) { now = w->frameCount.load(); }))
			return false;
		if (now != start)
			return true;
		snooze(1000);
	}
	return false;
}

rgb_color pixel_at(DisplayWindow* window, int32 x, int32 y)
{
	uint32 p = 0;
	with_window(window, [&](DisplayWindow* w) { p = w->PixelAt(x, y); });
	return make_color((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff, 255);
}

bool copy_pixels(DisplayWindow* window, std::vector<uint32>* pixels, int32* width, int32* height)
{
	return with_window(window, [&](DisplayWindow* w) { w->CopyFrame(pixels, width, height); });
}

status_t save_png(DisplayWindow* window, const char* path)
{
	std::vector<uint32> pixels;
	int32 width, height;
	if (!copy_pixels(window, &pixels, &width, &height))
		return B_BAD_VALUE;
	return save_png(pixels, width, height, path);
}

status_t save_png(const std::vector<uint32>& pixels, int32 width, int32 height, const char* path)
{
	return PngWriter::Write(path, pixels.data(), width, height);
}

}  // namespace platform::testing

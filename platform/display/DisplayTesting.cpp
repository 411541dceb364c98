// The display-independent half of the testing API: finding windows and
// reading or saving what they last presented.
#include "DisplayTesting.h"

#include <OS.h>

#include "Display.h"
#include "PngWriter.h"

namespace platform::testing {

namespace {

Display* display()
{
	return Display::TryGet(NULL);
}

bool known(DisplayWindow* window)
{
	Display* d = display();
	if (d == NULL || window == NULL)
		return false;
	for (DisplayWindow* w : d->Windows())
		if (w == window)
			return true;
	return false;
}

}  // namespace

std::vector<WindowInfo> list_windows()
{
	std::vector<WindowInfo> list;
	Display* d = display();
	if (d == NULL)
		return list;
	for (DisplayWindow* w : d->Windows())
		list.push_back(WindowInfo{w->title, w->frame, w->visible, (int32)w->type});
	return list;
}

DisplayWindow* find_window(const char* title, bigtime_t timeout)
{
	bigtime_t deadline = system_time() + timeout;
	do {
		Display* d = display();
		if (d != NULL)
			for (DisplayWindow* w : d->Windows())
				if (w->visible && w->frameCount.load() > 0 && w->title == title)
					return w;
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
			for (DisplayWindow* w : d->Windows())
				found = found || w->title == title;
		if (!found)
			return true;
		snooze(2000);
	} while (system_time() < deadline);
	return false;
}

bool wait_for_new_frame(DisplayWindow* window, bigtime_t timeout)
{
	if (!known(window))
		return false;
	uint32 start = window->frameCount.load();
	bigtime_t deadline = system_time() + timeout;
	while (system_time() < deadline) {
		if (!known(window))
			return false;
		if (window->frameCount.load() != start)
			return true;
		snooze(1000);
	}
	return false;
}

rgb_color pixel_at(DisplayWindow* window, int32 x, int32 y)
{
	uint32 p = known(window) ? window->PixelAt(x, y) : 0;
	return make_color((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff, 255);
}

bool copy_pixels(DisplayWindow* window, std::vector<uint32>* pixels, int32* width, int32* height)
{
	if (!known(window))
		return false;
	window->CopyFrame(pixels, width, height);
	return true;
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

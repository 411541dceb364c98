// Looking at an X display from a test the way a user would: which windows
// are mapped, what the screen shows, and where a colour appears. Pointer
// input goes through xdotool, so the program sees real device events.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace test {

struct XWindowBox {
	Window id = 0;
	int x = 0, y = 0, width = 0, height = 0;
	bool overrideRedirect = false;
	std::string name;
};

class XProbe {
public:
	// The pop-ups already mapped when the probe is made (a previous test's
	// program may still be going) are never taken for this test's.
	XProbe()
	{
		fDisplay = XOpenDisplay(nullptr);
		if (fDisplay != nullptr)
			fEarlier = PopupIds();
	}
	~XProbe()
	{
		if (fDisplay != nullptr)
			XCloseDisplay(fDisplay);
	}
	XProbe(const XProbe&) = delete;
	XProbe& operator=(const XProbe&) = delete;

	bool Usable() const { return fDisplay != nullptr; }
	::Display* Raw() const { return fDisplay; }

	// Mapped top-level windows (children of the root), bottom-most first.
	std::vector<XWindowBox> MappedWindows()
	{
		std::vector<XWindowBox> result;
		Window root = DefaultRootWindow(fDisplay), parent, *children = nullptr;
		unsigned int count = 0;
		if (!XQueryTree(fDisplay, root, &root, &parent, &children, &count))
			return result;
		for (unsigned int i = 0; i < count; i++) {
			XWindowAttributes attributes;
			if (!XGetWindowAttributes(fDisplay, children[i], &attributes)
				|| attributes.map_state != IsViewable)
				continue;
			XWindowBox box;
			box.id = children[i];
			box.x = attributes.x;
			box.y = attributes.y;
			box.width = attributes.width;
			box.height = attributes.height;
			box.overrideRedirect = attributes.override_redirect;
			char* name = nullptr;
			if (XFetchName(fDisplay, children[i], &name) && name != nullptr) {
				box.name = name;
				XFree(name);
			}
			result.push_back(box);
		}
		if (children != nullptr)
			XFree(children);
		return result;
	}

	// Waits for a mapped window that `match` accepts; false after `seconds`.
	template <typename Match>
	bool WaitForWindow(Match match, double seconds, XWindowBox* found)
	{
		auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
		do {
			for (const XWindowBox& box : MappedWindows()) {
				if (match(box)) {
					*found = box;
					return true;
				}
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		} while (std::chrono::steady_clock::now() < end);
		return false;
	}

	bool WaitForPopup(double seconds, XWindowBox* found)
	{
		return WaitForNewPopup(fEarlier, seconds, found);
	}

	// The pop-ups mapped now. A test that starts several programs one after
	// another takes this before each start and waits for a pop-up not in it:
	// the previous program's pop-up may still be on the server for a moment
	// after that program ended.
	std::set<Window> PopupIds()
	{
		std::set<Window> ids;
		for (const XWindowBox& box : MappedWindows())
			if (box.overrideRedirect)
				ids.insert(box.id);
		return ids;
	}

	bool WaitForNewPopup(const std::set<Window>& before, double seconds, XWindowBox* found)
	{
		return WaitForWindow(
			[&](const XWindowBox& b) { return b.overrideRedirect && before.count(b.id) == 0; }, seconds,
			found);
	}

	bool WaitForTitled(const std::string& title, double seconds, XWindowBox* found)
	{
		return WaitForWindow([&](const XWindowBox& b) { return b.name == title; }, seconds, found);
	}

	bool WaitUntilGone(Window id, double seconds)
	{
		auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
		do {
			bool present = false;
			for (const XWindowBox& box : MappedWindows())
				present = present || box.id == id;
			if (!present)
				return true;
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		} while (std::chrono::steady_clock::now() < end);
		return false;
	}

	// The screen's pixels in a rectangle of the root window, 0x00RRGGBB.
	std::vector<uint32_t> Grab(int x, int y, int width, int height)
	{
		std::vector<uint32_t> pixels;
		XImage* image = XGetImage(fDisplay, DefaultRootWindow(fDisplay), x, y, width, height,
			AllPlanes, ZPixmap);
		if (image == nullptr)
			return pixels;
		pixels.resize((size_t)width * height);
		for (int row = 0; row < height; row++)
			for (int col = 0; col < width; col++)
				pixels[(size_t)row * width + col] = XGetPixel(image, col, row) & 0xffffff;
		XDestroyImage(image);
		return pixels;
	}

	std::vector<uint32_t> Grab(const XWindowBox& box) { return Grab(box.x, box.y, box.width, box.height); }

	// Waits until the window shows `color` (a mapped window may not have
	// drawn yet); the centre of that colour's pixels, window coordinates.
	bool WaitForColor(const XWindowBox& box, uint32_t color, double seconds, int* x, int* y);

	// Asks the window to close as a window manager's close box does.
	void RequestClose(Window id)
	{
		XEvent event = {};
		event.xclient.type = ClientMessage;
		event.xclient.window = id;
		event.xclient.message_type = XInternAtom(fDisplay, "WM_PROTOCOLS", False);
		event.xclient.format = 32;
		event.xclient.data.l[0] = (long)XInternAtom(fDisplay, "WM_DELETE_WINDOW", False);
		event.xclient.data.l[1] = CurrentTime;
		XSendEvent(fDisplay, id, False, NoEventMask, &event);
		XFlush(fDisplay);
	}

private:
	::Display* fDisplay = nullptr;
	std::set<Window> fEarlier;
};

// Finds the centre of the largest solid run of `color` in a grabbed picture:
// returns false when no pixel has that colour.
inline bool find_color(const std::vector<uint32_t>& pixels, int width, int height, uint32_t color,
	int* centreX, int* centreY, int* count = nullptr)
{
	long sumX = 0, sumY = 0, n = 0;
	for (int row = 0; row < height; row++)
		for (int col = 0; col < width; col++)
			if (pixels[(size_t)row * width + col] == color) {
				sumX += col;
				sumY += row;
				n++;
			}
	if (count != nullptr)
		*count = (int)n;
	if (n == 0)
		return false;
	*centreX = (int)(sumX / n);
	*centreY = (int)(sumY / n);
	return true;
}

inline bool XProbe::WaitForColor(const XWindowBox& box, uint32_t color, double seconds, int* x,
	int* y)
{
	auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
	do {
		std::vector<uint32_t> pixels = Grab(box);
		if (!pixels.empty() && find_color(pixels, box.width, box.height, color, x, y))
			return true;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	} while (std::chrono::steady_clock::now() < end);
	return false;
}

// Runs xdotool with the given arguments; true when it succeeded.
inline bool xdotool(const std::string& args)
{
	std::string command = "xdotool " + args + " >/dev/null 2>&1";
	return std::system(command.c_str()) == 0;
}

}  // namespace test

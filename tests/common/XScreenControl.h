// Changing a private X server's screen as a user's display settings would,
// through xrandr, and finding where a program's window is. Only for a
// server the test started itself (test::PrivateX): other tests must not
// see its screen change under them.
#pragma once

#include <string>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "TestEnvironment.h"

namespace test {

// Xvfb's one RandR output.
inline const char* kXvfbOutput = "screen";

// Switches the output to a mode of width × height, adding the mode first
// (the screen follows the output's size); false when xrandr refuses.
inline bool set_screen_mode(int width, int height)
{
	std::string name = "huemark-" + std::to_string(width) + "x" + std::to_string(height);
	std::string w = std::to_string(width), h = std::to_string(height);
	// A made-up modeline: Xvfb shows whatever size it is told.
	run_quiet({"xrandr", "--newmode", name, "60", w, std::to_string(width + 8),
		std::to_string(width + 16), std::to_string(width + 24), h, std::to_string(height + 1),
		std::to_string(height + 2), std::to_string(height + 3)});
	run_quiet({"xrandr", "--addmode", kXvfbOutput, name});
	return run_quiet({"xrandr", "--output", kXvfbOutput, "--mode", name}) == 0;
}

// The content frame (left, top, right, bottom in screen coordinates) of
// the first top-level window titled `title`; false when there is none.
struct XFrame {
	int left = 0, top = 0, right = -1, bottom = -1;
	bool operator==(const XFrame& o) const
	{
		return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
	}
	std::string Text() const
	{
		return std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(right) + " "
			+ std::to_string(bottom);
	}
};

inline bool find_window_frame(Display* x, const char* title, XFrame* frame, Window* id = nullptr)
{
	Window root = DefaultRootWindow(x), parent, *children = nullptr;
	unsigned int count = 0;
	if (!XQueryTree(x, root, &root, &parent, &children, &count))
		return false;
	bool found = false;
	for (unsigned int i = 0; i < count && !found; i++) {
		char* name = nullptr;
		XWindowAttributes attributes;
		if (!XFetchName(x, children[i], &name) || name == nullptr)
			continue;
		if (std::string(name) == title && XGetWindowAttributes(x, children[i], &attributes)
			&& attributes.map_state == IsViewable) {
			int sx = 0, sy = 0;
			Window child;
			XTranslateCoordinates(x, children[i], root, 0, 0, &sx, &sy, &child);
			*frame = {sx, sy, sx + attributes.width - 1, sy + attributes.height - 1};
			if (id != nullptr)
				*id = children[i];
			found = true;
		}
		XFree(name);
	}
	if (children != nullptr)
		XFree(children);
	return found;
}

}  // namespace test

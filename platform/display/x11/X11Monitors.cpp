// The X screen's size and its monitors from RandR: the screen frame is read
// at start and again at every screen-change notice (a resolution changed,
// a monitor added, moved or switched off), and every window is told so it
// can come back onto the screen. Monitors come from RandR 1.5
// (XRRGetMonitors), asked when something must stay on one monitor. Without
// RandR (on the server, or libXrandr missing) the screen keeps its first
// size and is one monitor.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "RandrCalls.h"
#include "X11Display.h"

namespace platform {

namespace {

// How far `where` lies outside `frame`, squared; 0 inside it.
double distance_to(BRect frame, BPoint where)
{
	double dx = where.x < frame.left ? frame.left - where.x
		: where.x > frame.right ? where.x - frame.right : 0;
	double dy = where.y < frame.top ? frame.top - where.y
		: where.y > frame.bottom ? where.y - frame.bottom : 0;
	return dx * dx + dy * dy;
}

}  // namespace

void X11Display::WatchScreenChanges()
{
	// The first ask loads libXrandr: here, on the event thread as it
	// starts, while the program builds its first window.
	std::string why;
	const RandrCalls* randr = randr_calls(&why);
	if (randr == NULL) {
		fprintf(stderr, "%s: screen changes and monitors not followed: %s\n",
			program_invocation_short_name, why.c_str());
		return;
	}
	int event = 0, error = 0, major = 0, minor = 0;
	if (!randr->query_extension(fDisplay, &event, &error))
		return;
	fRandREventBase = event;
	// Asked once here, beside the first window's making, so that finding a
	// pop-up's monitor costs one round trip.
	fRandRMonitors = randr->query_version(fDisplay, &major, &minor) && major * 100 + minor >= 105;
	// Monitors set or deleted (xrandr --setmonitor) come as screen changes
	// too, so this one notice covers sizes, outputs and monitors.
	randr->select_input(fDisplay, fRoot, RRScreenChangeNotifyMask);
}

bool X11Display::HandleScreenEvent(XEvent& event)
{
	if (fRandREventBase < 0 || event.type != fRandREventBase + RRScreenChangeNotify)
		return false;
	// Xlib's idea of the screen's size (DisplayWidth) follows only once told.
	// An event base is set only once the table loaded.
	randr_calls()->update_configuration(&event);
	BRect frame(0, 0, DisplayWidth(fDisplay, fScreen) - 1, DisplayHeight(fDisplay, fScreen) - 1);
	{
		std::lock_guard<std::mutex> hold(fScreenLock);
		fScreenFrame = frame;
	}
	// Several notices come for one change (the screen, then each monitor);
	// each window looks at the screen as it is when it handles one.
	for (X11Window* window : fWindows) {
		BMessage message(B_SCREEN_CHANGED);
		message.AddRect("frame", logical_rect(frame, fScale));
		window->Post(&message);
	}
	return true;
}

BRect X11Display::ScreenFrame()
{
	std::lock_guard<std::mutex> hold(fScreenLock);
	return logical_rect(fScreenFrame, fScale);
}

BRect X11Display::MonitorFrame(BPoint where)
{
	// Monitors are in the server's pixels; the answer goes back logical.
	where = BPoint(where.x * fScale, where.y * fScale);
	BRect found;
	{
		std::lock_guard<std::mutex> hold(fScreenLock);
		found = fScreenFrame;
	}
	Call([&] {
		// Set by WatchScreenChanges, which the event thread runs first.
		if (!fRandRMonitors)
			return;
		const RandrCalls* randr = randr_calls();
		int count = 0;
		XRRMonitorInfo* monitors = randr->get_monitors(fDisplay, fRoot, True, &count);
		if (monitors == NULL)
			return;
		// Monitors may overlap (one may span the screen); the smallest that
		// holds the point is the one the user sees there. A point on no
		// monitor (in the gap of monitors of unequal sizes, or where one was
		// switched off) belongs to the nearest.
		double bestDistance = -1, bestArea = 0;
		for (int i = 0; i < count; i++) {
			const XRRMonitorInfo& m = monitors[i];
			if (m.width <= 0 || m.height <= 0)
				continue;
			BRect frame(m.x, m.y, m.x + m.width - 1, m.y + m.height - 1);
			double distance = distance_to(frame, where);
			double area = (double)m.width * m.height;
			if (bestDistance < 0 || distance < bestDistance
				|| (distance == bestDistance && area < bestArea)) {
				bestDistance = distance;
				bestArea = area;
				found = frame;
			}
		}
		randr->free_monitors(monitors);
	});
	return logical_rect(found, fScale);
}

}  // namespace platform

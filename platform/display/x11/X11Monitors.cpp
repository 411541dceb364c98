// The X screen's size and its monitors from RandR: the screen frame is read
// at start and again at every screen-change notice (a resolution changed,
// a monitor added, moved or switched off), and every window is told so it
// can come back onto the screen. Monitors come from RandR 1.5
// (XRRGetMonitors), read when the event thread starts and again at every
// screen-change notice, so finding the monitor under a point (a pop-up's
// placement) waits for no round trip. Without RandR (on the server, or
// libXrandr missing) the screen keeps its first size and is one monitor.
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
	// libXrandr was loaded by this thread before the connection was ready
	// (DisplayX11.cpp); what was asked meanwhile goes first.
	std::string why;
	const RandrCalls* randr = randr_calls(&why);
	fRequests.RunPending();
	if (randr == NULL) {
		fprintf(stderr, "%s: screen changes and monitors not followed: %s\n",
			program_invocation_short_name, why.c_str());
		RefreshMonitors();
		return;
	}
	int event = 0, error = 0, major = 0, minor = 0;
	if (!randr->query_extension(fDisplay, &event, &error)) {
		RefreshMonitors();
		return;
	}
	fRandREventBase = event;
	fRequests.RunPending();
	fRandRMonitors = randr->query_version(fDisplay, &major, &minor) && major * 100 + minor >= 105;
	// Monitors set or deleted (xrandr --setmonitor) come as screen changes
	// too, so this one notice covers sizes, outputs and monitors. Asked for
	// before the monitors are read, so no change falls between the two.
	randr->select_input(fDisplay, fRoot, RRScreenChangeNotifyMask);
	RefreshMonitors();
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
	// Before the windows hear of it: keeping a window on a monitor asks for
	// the monitors as they are now.
	RefreshMonitors();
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

void X11Display::RefreshMonitors()
{
	std::vector<BRect> monitors;
	const RandrCalls* randr = fRandRMonitors ? randr_calls() : NULL;
	int count = 0;
	XRRMonitorInfo* info = randr != NULL ? randr->get_monitors(fDisplay, fRoot, True, &count) : NULL;
	if (info != NULL) {
		for (int i = 0; i < count; i++) {
			const XRRMonitorInfo& m = info[i];
			if (m.width > 0 && m.height > 0)
				monitors.push_back(BRect(m.x, m.y, m.x + m.width - 1, m.y + m.height - 1));
		}
		randr->free_monitors(info);
	}
	std::lock_guard<std::mutex> hold(fScreenLock);
	fMonitors = std::move(monitors);
	fMonitorsKnown = true;
	fMonitorsRead.notify_all();
}

BRect X11Display::MonitorFrame(BPoint where)
{
	// Monitors are in the server's pixels; the answer goes back logical.
	where = BPoint(where.x * fScale, where.y * fScale);
	std::unique_lock<std::mutex> hold(fScreenLock);
	// The event thread reads them as it starts (it never asks before).
	if (!fRequests.OnEventThread())
		fMonitorsRead.wait(hold, [this] { return fMonitorsKnown; });
	BRect found = fScreenFrame;
	// Monitors may overlap (one may span the screen); the smallest that
	// holds the point is the one the user sees there. A point on no monitor
	// (in the gap of monitors of unequal sizes, or where one was switched
	// off) belongs to the nearest.
	double bestDistance = -1, bestArea = 0;
	for (const BRect& frame : fMonitors) {
		double distance = distance_to(frame, where);
		double area = (double)(frame.IntegerWidth() + 1) * (frame.IntegerHeight() + 1);
		if (bestDistance < 0 || distance < bestDistance
			|| (distance == bestDistance && area < bestArea)) {
			bestDistance = distance;
			bestArea = area;
			found = frame;
		}
	}
	BRect frame = found;
	hold.unlock();
	return logical_rect(frame, fScale);
}

}  // namespace platform

// The monitors of the X screen from RandR 1.5 (XRRGetMonitors), asked when
// something must stay on one monitor. Without RandR 1.5 the whole screen is
// one monitor.
#include <X11/extensions/Xrandr.h>

#include "X11Display.h"

namespace platform {

BRect X11Display::MonitorFrame(BPoint where)
{
	BRect found = fScreenFrame;
	// Monitors are in the server's pixels; the answer goes back logical.
	where = BPoint(where.x * fScale, where.y * fScale);
	Call([&] {
		int event = 0, error = 0, major = 0, minor = 0;
		if (!XRRQueryExtension(fDisplay, &event, &error)
			|| !XRRQueryVersion(fDisplay, &major, &minor) || major * 100 + minor < 105)
			return;
		int count = 0;
		XRRMonitorInfo* monitors = XRRGetMonitors(fDisplay, fRoot, True, &count);
		if (monitors == NULL)
			return;
		// Monitors may overlap (one may span the screen); the smallest that
		// holds the point is the one the user sees there.
		double best = 0;
		for (int i = 0; i < count; i++) {
			const XRRMonitorInfo& m = monitors[i];
			BRect frame(m.x, m.y, m.x + m.width - 1, m.y + m.height - 1);
			double area = (double)m.width * m.height;
			if (frame.Contains(where) && (best == 0 || area < best)) {
				best = area;
				found = frame;
			}
		}
		XRRFreeMonitors(monitors);
	});
	return logical_rect(found, fScale);
}

}  // namespace platform

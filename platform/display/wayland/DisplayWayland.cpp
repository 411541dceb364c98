// The Wayland display: the Display calls, the event thread's loop, and the
// module's entry that opens it (the registrar is WaylandModule.cpp).
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <AppDefs.h>
#include <Message.h>

#include "InterfaceScale.h"
#include "WaylandDisplay.h"
#include "WaylandModule.h"

namespace platform::wayland {

WaylandDisplay::WaylandDisplay(wl_display* display, Globals* globals)
	: fDisplay(display), fGlobals(globals)
{
	fRepeatTimer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
	if (fGlobals->seatName != 0) {
		static const wl_seat_listener seatListener = {
			.capabilities = SeatCapabilities, .name = SeatName};
		fSeat = static_cast<wl_seat*>(wl_registry_bind(fGlobals->registry, fGlobals->seatName,
			&wl_seat_interface, fGlobals->seatVersion));
		wl_seat_add_listener(fSeat, &seatListener, this);
		fClipboard = new Clipboard(fGlobals, fSeat);
	}
	fFixedScale = scale_from_environment();
	fGlobals->outputsChanged = [this] {
		for (WaylandWindow* window : fWindows)
			UpdateScale(window);
	};
	// The pointer's picture at the scale the outputs have at start.
	fCursorScale = std::max<int32>(1, (int32)std::ceil(DefaultScaleLocked()));
	fCursorTheme = wl_cursor_theme_load(NULL, 24 * fCursorScale, fGlobals->shm);
	fCursorSurface = wl_compositor_create_surface(fGlobals->compositor);
	// The seat's capabilities arrive before the event thread runs.
	wl_display_roundtrip(fDisplay);
	std::thread([this] { EventLoop(); }).detach();
}

DisplayWindow* WaylandDisplay::CreateWindow(BLooper* owner, BRect frame, const char* title, window_type type,
	uint32 flags)
{
	WaylandWindow* window = new WaylandWindow(owner, frame, title, type, flags);
	window->display = this;
	Call([&] {
		window->scale = DefaultScaleLocked();
		fWindows.push_back(window);
	});
	return window;
}

void WaylandDisplay::DestroyWindow(DisplayWindow* base)
{
	WaylandWindow* window = static_cast<WaylandWindow*>(base);
	Call([&] {
		Unmap(window);
		fWindows.erase(std::remove(fWindows.begin(), fWindows.end(), window), fWindows.end());
	});
	delete window;
}

void WaylandDisplay::SetVisible(DisplayWindow* base, bool visible)
{
	WaylandWindow* window = static_cast<WaylandWindow*>(base);
	Call([&] {
		if (visible == window->visible)
			return;
		window->visible = visible;
		if (visible) {
			window->everShown = true;
			Map(window);
		} else {
			Unmap(window);
		}
		wl_display_flush(fDisplay);
	});
}

void WaylandDisplay::SetFrame(DisplayWindow* base, BRect frame)
{
	WaylandWindow* window = static_cast<WaylandWindow*>(base);
	Call([&] {
		window->frame = frame;
		if (window->subsurface != NULL && fOverlay != NULL) {
			wl_subsurface_set_position(window->subsurface, (int32_t)frame.left,
				(int32_t)frame.top);
			wl_surface_commit(fOverlay->surface);
		}
		SendSizeLimits(window);
		wl_display_flush(fDisplay);
	});
}

void WaylandDisplay::SetTitle(DisplayWindow* base, const char* title)
{
	WaylandWindow* window = static_cast<WaylandWindow*>(base);
	std::string copy = title;
	Call([&] {
		window->title = copy;
		if (window->toplevel != NULL)
			xdg_toplevel_set_title(window->toplevel, copy.c_str());
		SetDecoratedTitle(window);
		wl_display_flush(fDisplay);
	});
}

void WaylandDisplay::SetSizeLimits(DisplayWindow* base, float minWidth, float maxWidth, float minHeight,
	float maxHeight)
{
	WaylandWindow* window = static_cast<WaylandWindow*>(base);
	Call([&] {
		window->minWidth = minWidth;
		window->maxWidth = maxWidth;
		window->minHeight = minHeight;
		window->maxHeight = maxHeight;
		SendSizeLimits(window);
		wl_display_flush(fDisplay);
	});
}

void WaylandDisplay::Activate(DisplayWindow* base)
{
	// Wayland leaves activation to the compositor; a client without an
	// activation token from the user's action cannot take the focus.
}

BRect WaylandDisplay::ScreenFrame()
{
	BRect frame;
	Call([&] { frame = ScreenFrameLocked(); });
	return frame;
}

status_t WaylandDisplay::GetPointer(BPoint* where, uint32* buttons)
{
	bool known = false;
	BRect screen;
	Call([&] {
		if (fPointerSurface != NULL) {
			known = true;
			return;
		}
		EnsureOverlay();
		screen = ScreenFrameLocked();
	});
	std::unique_lock<std::mutex> lock(fPointerLock);
	if (!known) {
		fPointerCondition.wait_for(lock, kPointerWait, [&] { return fPointerKnown; });
		if (!fPointerKnown) {
			// Nothing said where the pointer is yet: the middle of the
			// output, and the menu follows the pointer once it enters
			// the overlay (see PointerEnter).
			*where = BPoint(floorf((screen.left + screen.right) / 2),
				floorf((screen.top + screen.bottom) / 2));
			*buttons = fButtons;
			fPositionGuessed = true;
			return B_OK;
		}
	}
	*where = fPointer;
	*buttons = fButtons;
	return B_OK;
}

std::vector<DisplayWindow*> WaylandDisplay::Windows()
{
	std::vector<DisplayWindow*> list;
	Call([&] { list.assign(fWindows.rbegin(), fWindows.rend()); });
	return list;
}

void WaylandDisplay::VisitWindows(const std::function<void(DisplayWindow*)>& visit)
{
	Call([&] {
		for (auto it = fWindows.rbegin(); it != fWindows.rend(); ++it)
			visit(*it);
	});
}

void WaylandDisplay::ShowFrame(DisplayWindow* base, const std::vector<BRect>& rects)
{
	WaylandWindow* window = static_cast<WaylandWindow*>(base);
	std::vector<BRect> copy = rects;
	Post([this, window, copy] {
		if (std::find(fWindows.begin(), fWindows.end(), window) == fWindows.end())
			return;
		Commit(window, &copy);
		wl_display_flush(fDisplay);
	});
}

void WaylandDisplay::EventLoop()
{
	fRequests.BecomeEventThread();
	int fd = wl_display_get_fd(fDisplay);
	for (;;) {
		fRequests.RunPending();
		ExpireOverlay();
		while (wl_display_prepare_read(fDisplay) != 0)
			wl_display_dispatch_pending(fDisplay);
		if (wl_display_flush(fDisplay) < 0 && errno != EAGAIN)
			ConnectionLost();
		if (fRequests.HasPending()) {
			wl_display_cancel_read(fDisplay);
			continue;
		}
		pollfd fds[3] = {{fd, POLLIN, 0}, {fRequests.WakeFd(), POLLIN, 0}, {fRepeatTimer, POLLIN, 0}};
		int timeout = -1;
		if (fOverlay != NULL && fOverlay->expires != 0)
			timeout = (int)std::max<bigtime_t>(0, (fOverlay->expires - system_time()) / 1000 + 1);
		if (poll(fds, 3, timeout) < 0 && errno != EINTR) {
			wl_display_cancel_read(fDisplay);
			continue;
		}
		if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
			if (wl_display_read_events(fDisplay) < 0)
				ConnectionLost();
		} else {
			wl_display_cancel_read(fDisplay);
		}
		if (wl_display_dispatch_pending(fDisplay) < 0)
			ConnectionLost();
		if (fds[1].revents & POLLIN)
			fRequests.DrainWake();
		if (fds[2].revents & POLLIN)
			RepeatKey();
	}
}

[[noreturn]] void WaylandDisplay::ConnectionLost()
{
	fprintf(stderr, "%s: lost the connection to the Wayland display\n",
		program_invocation_short_name);
	fflush(stdout);
	_exit(1);
}

}  // namespace platform::wayland

// The module's one entry (WaylandModule.h): what the registrar in the program
// calls once it has seen WAYLAND_DISPLAY set.
extern "C" __attribute__((visibility("default"))) platform::Display* huemark_wayland_open(uint32 version,
	std::string* error)
{
	using namespace platform;
	if (version != kWaylandModuleVersion) {
		*error = "the Wayland backend's module is of another build";
		return NULL;
	}
	const char* name = getenv("WAYLAND_DISPLAY");
	if (name == NULL)
		name = "";
	wl_display* display = wl_display_connect(NULL);
	if (display == NULL) {
		*error = std::string("cannot open Wayland display \"") + name + "\" (" + strerror(errno) + ")";
		return NULL;
	}
	wayland::Globals* globals = new wayland::Globals();
	if (wayland::bind_globals(display, globals, error) != B_OK) {
		*error = std::string("cannot use Wayland display \"") + name + "\": " + *error;
		wl_display_disconnect(display);
		delete globals;
		return NULL;
	}
	return new wayland::WaylandDisplay(display, globals);
}

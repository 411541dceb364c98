// What the window kit asks of the X11 display: windows made, shown, moved,
// retitled, limited, activated and destroyed, the pointer, and presenting a
// frame. Each request runs on the event thread (X11Display.h). A request
// that answers nothing is posted, not called: the caller goes on while the
// event thread carries it out, in the order the requests were made, so a
// window's first frame is drawn while its X window is being made. Waiting
// for each one cost a pop-up's start two thread wake-ups per request.
// Showing and hiding stay called (see SetVisible). A window's fields that
// these requests set are the event thread's; destroying a window is called,
// so every request posted for it has run before it is deleted.

#include "X11Display.h"
#include "X11Input.h"

namespace platform {

using namespace x11;

DisplayWindow* X11Display::CreateWindow(BLooper* owner, BRect frame, const char* title, window_type type,
	uint32 flags)
{
	X11Window* window = new X11Window(owner, frame, title, type, flags);
	window->scale = fScale;
	Post([this, window] { CreateXWindow(window); });
	return window;
}

void X11Display::DestroyWindow(DisplayWindow* base)
{
	X11Window* window = static_cast<X11Window*>(base);
	Call([&] {
		Ungrab(window);
		if (window->ic != NULL)
			XDestroyIC(window->ic);
		XDestroyWindow(fDisplay, window->xid);
		XFlush(fDisplay);
		for (auto it = fWindows.begin(); it != fWindows.end(); ++it)
			if (*it == window) {
				fWindows.erase(it);
				break;
			}
	});
	// Deleted after the lambda has erased it from fWindows, so Find and VisitWindows no longer
	// reach it.
	delete window;
}

void X11Display::SetVisible(DisplayWindow* base, bool visible)
{
	X11Window* window = static_cast<X11Window*>(base);
	// Called: once Show returns, the map has gone to the server, so what
	// another program does next (a click, a screenshot) finds the window.
	Call([&] {
		window->visible = visible;
		if (visible) {
			window->everShown = true;
			// Mapping comes before Grab because X refuses a grab on a window that is not viewable
			// yet; Grab retries meanwhile.
			XMapRaised(fDisplay, window->xid);
			if (window->type == B_POPUP_MENU_WINDOW)
				Grab(window);
		} else {
			Ungrab(window);
			XUnmapWindow(fDisplay, window->xid);
		}
		XFlush(fDisplay);
	});
}

void X11Display::SetFrame(DisplayWindow* base, BRect frame)
{
	X11Window* window = static_cast<X11Window*>(base);
	Post([this, window, frame] {
		window->frame = frame;
		XMoveResizeWindow(fDisplay, window->xid, Pixels(frame.left), Pixels(frame.top),
			pixel_extent(frame.IntegerWidth() + 1, fScale), pixel_extent(frame.IntegerHeight() + 1, fScale));
		SendHints(window);
		XFlush(fDisplay);
	});
}

void X11Display::SetTitle(DisplayWindow* base, const char* title)
{
	X11Window* window = static_cast<X11Window*>(base);
	std::string copy = title;
	Post([this, window, copy] {
		window->title = copy;
		SendTitle(window);
		XFlush(fDisplay);
	});
}

void X11Display::SetSizeLimits(DisplayWindow* base, float minWidth, float maxWidth, float minHeight,
	float maxHeight)
{
	X11Window* window = static_cast<X11Window*>(base);
	Post([this, window, minWidth, maxWidth, minHeight, maxHeight] {
		window->minWidth = minWidth;
		window->maxWidth = maxWidth;
		window->minHeight = minHeight;
		window->maxHeight = maxHeight;
		SendHints(window);
		XFlush(fDisplay);
	});
}

void X11Display::Activate(DisplayWindow* base)
{
	X11Window* window = static_cast<X11Window*>(base);
	Post([this, window] {
		if (!window->visible)
			return;
		XRaiseWindow(fDisplay, window->xid);
		if (window->mapped)
			XSetInputFocus(fDisplay, window->xid, RevertToParent, CurrentTime);
		XFlush(fDisplay);
	});
}

status_t X11Display::GetPointer(BPoint* where, uint32* buttons)
{
	status_t status = B_ERROR;
	Call([&] {
		::Window root, child;
		int rx, ry, wx, wy;
		unsigned int mask;
		// False means the pointer is on another screen; the outputs then stay untouched and
		// B_ERROR is returned.
		if (XQueryPointer(fDisplay, fRoot, &root, &child, &rx, &ry, &wx, &wy, &mask)) {
			*where = Logical(rx, ry);
			*buttons = buttons_from_state(mask);
			status = B_OK;
		}
	});
	return status;
}

std::vector<DisplayWindow*> X11Display::Windows()
{
	std::vector<DisplayWindow*> list;
	Call([&] { list.assign(fWindows.begin(), fWindows.end()); });
	return list;
}

void X11Display::VisitWindows(const std::function<void(DisplayWindow*)>& visit)
{
	Call([&] {
		for (X11Window* w : fWindows)
			visit(w);
	});
}

void X11Display::ShowFrame(DisplayWindow* base, const std::vector<BRect>& rects)
{
	X11Window* window = static_cast<X11Window*>(base);
	// The posted lambda may run after the caller's rects are gone, so it carries its own copy.
	std::vector<BRect> copy = rects;
	Post([this, window, copy] {
		for (const BRect& r : copy)
			Put(window, (int)r.left, (int)r.top, r.IntegerWidth() + 1, r.IntegerHeight() + 1);
		XFlush(fDisplay);
	});
}

}  // namespace platform

// The X11 display: one connection per process and one event thread that
// makes every Xlib call. Other threads hand it work through a queue and wake
// it through a pipe, so Xlib needs no locking of its own (no XInitThreads)
// and input is turned into messages in one place.
//
// Threads and locks:
// - Only the event thread touches the X connection, the XIM and the
//   X11Window fields marked below.
// - fQueueLock guards fQueue. Synchronous requests wait for their result;
//   the event thread itself runs them inline, so it never waits on itself.
// - Presenting is asynchronous: the window thread stores its pixels in the
//   window's front buffer and queues a put of the rectangles; the event
//   thread reads the front buffer under the window's lock.
#include "Display.h"

#include <poll.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <thread>

#include <AppDefs.h>
#include <FileDescriptor.h>
#include <Utf8.h>
#include <Message.h>

// Xlib's names (Display, Window, Status, None...) come last so they do not
// collide with ours.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace platform {

namespace {

struct X11Window : DisplayWindow {
	using DisplayWindow::DisplayWindow;
	// Event thread only.
	::Window xid = 0;
	XIC ic = NULL;
	bool mapped = false;
	bool grabbed = false;
};

int quiet_error_handler(::Display*, XErrorEvent*)
{
	// Requests on windows the server has already dropped (focus on an
	// unmapped window, say) are harmless; Xlib's default would exit.
	return 0;
}

int io_error_handler(::Display*)
{
	fprintf(stderr, "%s: lost the connection to the X display\n", program_invocation_short_name);
	fflush(stdout);
	_exit(1);
}

uint32 modifiers_from_state(unsigned int state)
{
	uint32 m = 0;
	if (state & ShiftMask) m |= B_SHIFT_KEY;
	if (state & ControlMask) m |= B_CONTROL_KEY;
	if (state & Mod1Mask) m |= B_COMMAND_KEY;
	if (state & Mod4Mask) m |= B_OPTION_KEY;
	if (state & LockMask) m |= B_CAPS_LOCK;
	if (state & Mod2Mask) m |= B_NUM_LOCK;
	return m;
}

uint32 buttons_from_state(unsigned int state)
{
	uint32 b = 0;
	if (state & Button1Mask) b |= B_PRIMARY_MOUSE_BUTTON;
	if (state & Button3Mask) b |= B_SECONDARY_MOUSE_BUTTON;
	if (state & Button2Mask) b |= B_TERTIARY_MOUSE_BUTTON;
	return b;
}

uint32 button_bit(unsigned int button)
{
	switch (button) {
		case Button1: return B_PRIMARY_MOUSE_BUTTON;
		case Button2: return B_TERTIARY_MOUSE_BUTTON;
		case Button3: return B_SECONDARY_MOUSE_BUTTON;
		default: return 0;
	}
}

// Keys that produce control bytes rather than text.
char special_key(KeySym sym)
{
	switch (sym) {
		case XK_Return: case XK_KP_Enter: return B_ENTER;
		case XK_Escape: return B_ESCAPE;
		case XK_Tab: case XK_ISO_Left_Tab: return B_TAB;
		case XK_BackSpace: return B_BACKSPACE;
		case XK_Delete: case XK_KP_Delete: return B_DELETE;
		case XK_Left: case XK_KP_Left: return B_LEFT_ARROW;
		case XK_Right: case XK_KP_Right: return B_RIGHT_ARROW;
		case XK_Up: case XK_KP_Up: return B_UP_ARROW;
		case XK_Down: case XK_KP_Down: return B_DOWN_ARROW;
		case XK_Home: case XK_KP_Home: return B_HOME;
		case XK_End: case XK_KP_End: return B_END;
		case XK_Page_Up: case XK_KP_Page_Up: return B_PAGE_UP;
		case XK_Page_Down: case XK_KP_Page_Down: return B_PAGE_DOWN;
		case XK_Insert: case XK_KP_Insert: return B_INSERT;
		default: return 0;
	}
}

class X11Display : public Display {
public:
	X11Display(::Display* dpy) : fDisplay(dpy)
	{
		fScreen = DefaultScreen(dpy);
		fRoot = RootWindow(dpy, fScreen);
		fScreenFrame = BRect(0, 0, DisplayWidth(dpy, fScreen) - 1, DisplayHeight(dpy, fScreen) - 1);
		fDeleteWindow = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
		fProtocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
		fNetWmName = XInternAtom(dpy, "_NET_WM_NAME", False);
		fUtf8String = XInternAtom(dpy, "UTF8_STRING", False);
		fNetWmType = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False);
		fNetWmState = XInternAtom(dpy, "_NET_WM_STATE", False);
		fMotifHints = XInternAtom(dpy, "_MOTIF_WM_HINTS", False);
		fGC = XCreateGC(dpy, fRoot, 0, NULL);
		XSetErrorHandler(quiet_error_handler);
		XSetIOErrorHandler(io_error_handler);
		if (XSupportsLocale()) {
			XSetLocaleModifiers("");
			fIM = XOpenIM(dpy, NULL, NULL, NULL);
		}
		// Close-on-exec: programs this process starts must not inherit it.
		int wake[2];
		if (pipe2(wake, O_CLOEXEC) == 0) {
			fWakeRead.Reset(wake[0]);
			fWakeWrite.Reset(wake[1]);
		}
		std::thread([this] { EventLoop(); }).detach();
	}

	const char* Name() const override { return "x11"; }

	DisplayWindow* CreateWindow(BLooper* owner, BRect frame, const char* title, window_type type,
		uint32 flags) override
	{
		X11Window* window = new X11Window(owner, frame, title, type, flags);
		Call([&] { CreateXWindow(window); });
		return window;
	}

	void DestroyWindow(DisplayWindow* base) override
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
		delete window;
	}

	void SetVisible(DisplayWindow* base, bool visible) override
	{
		X11Window* window = static_cast<X11Window*>(base);
		Call([&] {
			window->visible = visible;
			if (visible) {
				window->everShown = true;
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

	void SetFrame(DisplayWindow* base, BRect frame) override
	{
		X11Window* window = static_cast<X11Window*>(base);
		Call([&] {
			window->frame = frame;
			XMoveResizeWindow(fDisplay, window->xid, (int)frame.left, (int)frame.top,
				frame.IntegerWidth() + 1, frame.IntegerHeight() + 1);
			SendHints(window);
			XFlush(fDisplay);
		});
	}

	void SetTitle(DisplayWindow* base, const char* title) override
	{
		X11Window* window = static_cast<X11Window*>(base);
		std::string copy = title;
		Call([&] {
			window->title = copy;
			SendTitle(window);
			XFlush(fDisplay);
		});
	}

	void SetSizeLimits(DisplayWindow* base, float minWidth, float maxWidth, float minHeight,
		float maxHeight) override
	{
		X11Window* window = static_cast<X11Window*>(base);
		Call([&] {
			window->minWidth = minWidth;
			window->maxWidth = maxWidth;
			window->minHeight = minHeight;
			window->maxHeight = maxHeight;
			SendHints(window);
			XFlush(fDisplay);
		});
	}

	void Activate(DisplayWindow* base) override
	{
		X11Window* window = static_cast<X11Window*>(base);
		Call([&] {
			if (!window->visible)
				return;
			XRaiseWindow(fDisplay, window->xid);
			if (window->mapped)
				XSetInputFocus(fDisplay, window->xid, RevertToParent, CurrentTime);
			XFlush(fDisplay);
		});
	}

	BRect ScreenFrame() override { return fScreenFrame; }

	status_t GetPointer(BPoint* where, uint32* buttons) override
	{
		status_t status = B_ERROR;
		Call([&] {
			::Window root, child;
			int rx, ry, wx, wy;
			unsigned int mask;
			if (XQueryPointer(fDisplay, fRoot, &root, &child, &rx, &ry, &wx, &wy, &mask)) {
				*where = BPoint(rx, ry);
				*buttons = buttons_from_state(mask);
				status = B_OK;
			}
		});
		return status;
	}

	std::vector<DisplayWindow*> Windows() override
	{
		std::vector<DisplayWindow*> list;
		Call([&] { list.assign(fWindows.begin(), fWindows.end()); });
		return list;
	}

	void VisitWindows(const std::function<void(DisplayWindow*)>& visit) override
	{
		Call([&] {
			for (X11Window* w : fWindows)
				visit(w);
		});
	}

protected:
	void ShowFrame(DisplayWindow* base, const std::vector<BRect>& rects) override
	{
		X11Window* window = static_cast<X11Window*>(base);
		std::vector<BRect> copy = rects;
		Post([this, window, copy] {
			for (const BRect& r : copy)
				Put(window, (int)r.left, (int)r.top, r.IntegerWidth() + 1, r.IntegerHeight() + 1);
			XFlush(fDisplay);
		});
	}

private:
	// --- the request queue ----------------------------------------------

	void Post(std::function<void()> work)
	{
		{
			std::lock_guard<std::mutex> lock(fQueueLock);
			fQueue.push_back(std::move(work));
		}
		char byte = 1;
		while (write(fWakeWrite.Get(), &byte, 1) < 0 && errno == EINTR) {
		}
	}

	void Call(const std::function<void()>& work)
	{
		if (std::this_thread::get_id() == fEventThread.load()) {
			work();
			return;
		}
		std::promise<void> done;
		Post([&] {
			work();
			done.set_value();
		});
		done.get_future().wait();
	}

	void EventLoop()
	{
		fEventThread.store(std::this_thread::get_id());
		for (;;) {
			std::deque<std::function<void()>> work;
			{
				std::lock_guard<std::mutex> lock(fQueueLock);
				work.swap(fQueue);
			}
			for (auto& item : work)
				item();
			while (XPending(fDisplay)) {
				XEvent event;
				XNextEvent(fDisplay, &event);
				if (XFilterEvent(&event, None))
					continue;
				HandleEvent(event);
			}
			XFlush(fDisplay);
			{
				std::lock_guard<std::mutex> lock(fQueueLock);
				if (!fQueue.empty())
					continue;
			}
			pollfd fds[2] = {{ConnectionNumber(fDisplay), POLLIN, 0}, {fWakeRead.Get(), POLLIN, 0}};
			if (poll(fds, 2, -1) < 0 && errno != EINTR)
				continue;
			if (fds[1].revents & POLLIN) {
				char buffer[64];
				while (read(fWakeRead.Get(), buffer, sizeof(buffer)) < 0 && errno == EINTR) {
				}
			}
		}
	}

	// --- windows --------------------------------------------------------

	void CreateXWindow(X11Window* window)
	{
		XSetWindowAttributes attributes;
		memset(&attributes, 0, sizeof(attributes));
		attributes.background_pixmap = None;
		attributes.bit_gravity = NorthWestGravity;
		attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask
			| KeyPressMask | KeyReleaseMask | StructureNotifyMask | FocusChangeMask | LeaveWindowMask;
		unsigned long mask = CWBackPixmap | CWBitGravity | CWEventMask;
		if (window->type == B_POPUP_MENU_WINDOW) {
			attributes.override_redirect = True;
			attributes.save_under = True;
			mask |= CWOverrideRedirect | CWSaveUnder;
		}
		BRect f = window->frame;
		window->xid = XCreateWindow(fDisplay, fRoot, (int)f.left, (int)f.top, f.IntegerWidth() + 1,
			f.IntegerHeight() + 1, 0, CopyFromParent, InputOutput, CopyFromParent, mask, &attributes);
		XSetWMProtocols(fDisplay, window->xid, &fDeleteWindow, 1);
		XClassHint* hint = XAllocClassHint();
		if (hint != NULL) {
			std::string name = program_invocation_short_name;
			hint->res_name = (char*)name.c_str();
			hint->res_class = (char*)name.c_str();
			XSetClassHint(fDisplay, window->xid, hint);
			XFree(hint);
		}
		SendTitle(window);
		SendHints(window);
		SendType(window);
		if (fIM != NULL) {
			window->ic = XCreateIC(fIM, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
				XNClientWindow, window->xid, XNFocusWindow, window->xid, (char*)NULL);
		}
		fWindows.push_back(window);
		XFlush(fDisplay);
	}

	void SendTitle(X11Window* window)
	{
		XStoreName(fDisplay, window->xid, window->title.c_str());
		XChangeProperty(fDisplay, window->xid, fNetWmName, fUtf8String, 8, PropModeReplace,
			(const unsigned char*)window->title.c_str(), (int)window->title.size());
	}

	void SendHints(X11Window* window)
	{
		XSizeHints* hints = XAllocSizeHints();
		if (hints == NULL)
			return;
		// Position hints make window managers keep the frame we asked for;
		// static gravity makes that the content's position, not the border's.
		hints->flags = PPosition | USPosition | PMinSize | PMaxSize | PWinGravity;
		hints->x = (int)window->frame.left;
		hints->y = (int)window->frame.top;
		hints->min_width = (int)window->minWidth + 1;
		hints->min_height = (int)window->minHeight + 1;
		hints->max_width = (int)std::min(window->maxWidth, 32766.0f) + 1;
		hints->max_height = (int)std::min(window->maxHeight, 32766.0f) + 1;
		hints->win_gravity = StaticGravity;
		XSetWMNormalHints(fDisplay, window->xid, hints);
		XFree(hints);
	}

	void SendType(X11Window* window)
	{
		const char* type = "_NET_WM_WINDOW_TYPE_NORMAL";
		if (window->type == B_MODAL_WINDOW)
			type = "_NET_WM_WINDOW_TYPE_DIALOG";
		else if (window->type == B_POPUP_MENU_WINDOW)
			type = "_NET_WM_WINDOW_TYPE_POPUP_MENU";
		else if (window->type == B_FLOATING_WINDOW)
			type = "_NET_WM_WINDOW_TYPE_UTILITY";
		Atom atom = XInternAtom(fDisplay, type, False);
		XChangeProperty(fDisplay, window->xid, fNetWmType, XA_ATOM, 32, PropModeReplace,
			(const unsigned char*)&atom, 1);
		if (window->type == B_MODAL_WINDOW) {
			Atom modal = XInternAtom(fDisplay, "_NET_WM_STATE_MODAL", False);
			XChangeProperty(fDisplay, window->xid, fNetWmState, XA_ATOM, 32, PropModeReplace,
				(const unsigned char*)&modal, 1);
		}
		if (window->type == B_BORDERED_WINDOW || window->type == B_MODAL_WINDOW) {
			// flags = decorations, decorations = border only (1 << 1).
			long motif[5] = {2, 0, window->type == B_BORDERED_WINDOW ? 2 : 0x2 | 0x8, 0, 0};
			XChangeProperty(fDisplay, window->xid, fMotifHints, fMotifHints, 32, PropModeReplace,
				(const unsigned char*)motif, 5);
		}
	}

	// A pop-up holds pointer and keyboard while shown. Another client may
	// hold a grab for a moment (the button that opened us is still down);
	// retry briefly, as dmenu does, then go on without it.
	void Grab(X11Window* window)
	{
		int pointer = GrabNotViewable, keyboard = GrabNotViewable;
		for (int i = 0; i < 200; i++) {
			if (pointer != GrabSuccess)
				pointer = XGrabPointer(fDisplay, window->xid, False,
					ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
					GrabModeAsync, None, None, CurrentTime);
			if (keyboard != GrabSuccess)
				keyboard = XGrabKeyboard(fDisplay, window->xid, True, GrabModeAsync, GrabModeAsync,
					CurrentTime);
			if (pointer == GrabSuccess && keyboard == GrabSuccess)
				break;
			usleep(1000);
		}
		window->grabbed = pointer == GrabSuccess || keyboard == GrabSuccess;
		if (pointer != GrabSuccess)
			fprintf(stderr, "%s: could not grab the pointer for a pop-up window\n",
				program_invocation_short_name);
	}

	void Ungrab(X11Window* window)
	{
		if (!window->grabbed)
			return;
		XUngrabPointer(fDisplay, CurrentTime);
		XUngrabKeyboard(fDisplay, CurrentTime);
		window->grabbed = false;
	}

	void Put(X11Window* window, int x, int y, int w, int h)
	{
		if (!window->mapped)
			return;
		std::lock_guard<std::mutex> lock(window->fLock);
		if (window->fWidth <= 0 || window->fHeight <= 0)
			return;
		x = std::max(x, 0);
		y = std::max(y, 0);
		w = std::min(w, (int)window->fWidth - x);
		h = std::min(h, (int)window->fHeight - y);
		if (w <= 0 || h <= 0)
			return;
		Visual* visual = DefaultVisual(fDisplay, fScreen);
		XImage* image = XCreateImage(fDisplay, visual, DefaultDepth(fDisplay, fScreen), ZPixmap, 0,
			(char*)window->fPixels.data(), window->fWidth, window->fHeight, 32, window->fWidth * 4);
		if (image == NULL)
			return;
		// Our pixels are 0x00RRGGBB in host order; saying so lets Xlib swap
		// for a server of the other byte order.
		image->byte_order = LSBFirst;
		XPutImage(fDisplay, window->xid, fGC, image, x, y, x, y, w, h);
		image->data = NULL;
		XDestroyImage(image);
	}

	X11Window* Find(::Window xid)
	{
		for (X11Window* w : fWindows)
			if (w->xid == xid)
				return w;
		return NULL;
	}

	// --- events ---------------------------------------------------------

	void HandleEvent(XEvent& event)
	{
		X11Window* window = Find(event.xany.window);
		if (window == NULL)
			return;
		switch (event.type) {
			case Expose:
				Put(window, event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height);
				break;
			case MapNotify:
				window->mapped = true;
				Put(window, 0, 0, window->fWidth, window->fHeight);
				break;
			case UnmapNotify:
				window->mapped = false;
				break;
			case ConfigureNotify: {
				int x = event.xconfigure.x, y = event.xconfigure.y;
				if (!event.xconfigure.send_event) {
					// A reparenting window manager reports the position in
					// its frame; ask where the content is on the screen.
					::Window child;
					XTranslateCoordinates(fDisplay, window->xid, fRoot, 0, 0, &x, &y, &child);
				}
				BRect frame(x, y, x + event.xconfigure.width - 1, y + event.xconfigure.height - 1);
				if (frame != window->frame) {
					window->frame = frame;
					PostFrame(window, frame);
				}
				break;
			}
			case ClientMessage:
				if (event.xclient.message_type == fProtocols
					&& (Atom)event.xclient.data.l[0] == fDeleteWindow
					&& (window->flags & B_NOT_CLOSABLE) == 0)
					PostSimple(window, B_QUIT_REQUESTED);
				break;
			case FocusIn:
			case FocusOut:
				if (event.xfocus.mode == NotifyNormal || event.xfocus.mode == NotifyWhileGrabbed) {
					if (window->ic != NULL) {
						if (event.type == FocusIn)
							XSetICFocus(window->ic);
						else
							XUnsetICFocus(window->ic);
					}
					PostActivated(window, event.type == FocusIn);
				}
				break;
			case ButtonPress:
			case ButtonRelease: {
				const XButtonEvent& b = event.xbutton;
				uint32 modifiers = modifiers_from_state(b.state);
				if (b.button >= 4 && b.button <= 7) {
					if (event.type == ButtonPress) {
						float dy = b.button == 4 ? -1 : b.button == 5 ? 1 : 0;
						float dx = b.button == 6 ? -1 : b.button == 7 ? 1 : 0;
						PostWheel(window, dx, dy, modifiers);
					}
					break;
				}
				uint32 buttons = buttons_from_state(b.state);
				if (event.type == ButtonPress)
					buttons |= button_bit(b.button);
				else
					buttons &= ~button_bit(b.button);
				PostMouse(window, event.type == ButtonPress ? B_MOUSE_DOWN : B_MOUSE_UP,
					BPoint(b.x, b.y), BPoint(b.x_root, b.y_root), buttons, modifiers);
				break;
			}
			case MotionNotify: {
				// Only the latest position matters to a window that is behind.
				while (XCheckTypedWindowEvent(fDisplay, window->xid, MotionNotify, &event)) {
				}
				const XMotionEvent& m = event.xmotion;
				PostMouse(window, B_MOUSE_MOVED, BPoint(m.x, m.y), BPoint(m.x_root, m.y_root),
					buttons_from_state(m.state), modifiers_from_state(m.state));
				break;
			}
			case KeyPress:
			case KeyRelease:
				HandleKey(window, event.xkey, event.type == KeyPress);
				break;
		}
	}

	void HandleKey(X11Window* window, XKeyEvent& key, bool press)
	{
		char buffer[64];
		KeySym sym = NoSymbol;
		int length = 0;
		std::string bytes;
		if (press && window->ic != NULL) {
			Status status;
			length = Xutf8LookupString(window->ic, &key, buffer, sizeof(buffer) - 1, &sym, &status);
			if (status == XBufferOverflow)
				length = 0;
			if (status == XLookupChars || status == XLookupBoth)
				bytes.assign(buffer, std::max(length, 0));
		} else {
			length = XLookupString(&key, buffer, sizeof(buffer) - 1, &sym, NULL);
			// XLookupString gives Latin-1; keysyms are Latin-1 or, above
			// 0x01000000, Unicode.
			if (sym >= 0x20 && sym <= 0xff)
				platform::append_utf8(&bytes, (uint32)sym);
			else if (sym >= 0x01000100 && sym <= 0x0110ffff)
				platform::append_utf8(&bytes, (uint32)(sym - 0x01000000));
			else
				bytes.assign(buffer, std::max(length, 0));
		}
		char special = special_key(sym);
		if (special != 0)
			bytes.assign(1, special);
		if (bytes.empty())
			return;
		int32 raw = special != 0 ? special : sym < 0x80 ? (int32)sym : (uint8)bytes[0];
		PostKey(window, press ? B_KEY_DOWN : B_KEY_UP, bytes.c_str(), raw, key.keycode,
			modifiers_from_state(key.state));
	}

	::Display* fDisplay;
	int fScreen;
	::Window fRoot;
	BRect fScreenFrame;
	GC fGC;
	XIM fIM = NULL;
	Atom fDeleteWindow, fProtocols, fNetWmName, fUtf8String, fNetWmType, fNetWmState, fMotifHints;
	platform::FileDescriptor fWakeRead;  // the event thread waits on it with the connection
	platform::FileDescriptor fWakeWrite;
	// Set by the event thread as it starts; read by every caller of Call.
	std::atomic<std::thread::id> fEventThread;
	std::mutex fQueueLock;
	std::deque<std::function<void()>> fQueue;
	std::vector<X11Window*> fWindows;  // event thread only
};

Display* open_x11_display(std::string* error)
{
	const char* name = getenv("DISPLAY");
	if (name == NULL || name[0] == '\0') {
		*error = "cannot open X display (DISPLAY is not set)";
		return NULL;
	}
	::Display* dpy = XOpenDisplay(name);
	if (dpy == NULL) {
		*error = std::string("cannot open X display \"") + name + "\"";
		return NULL;
	}
	int depth = DefaultDepth(dpy, DefaultScreen(dpy));
	Visual* visual = DefaultVisual(dpy, DefaultScreen(dpy));
	if ((depth != 24 && depth != 32) || visual->red_mask != 0xff0000 || visual->blue_mask != 0xff) {
		*error = std::string("X display \"") + name + "\" has no 24-bit true-colour visual";
		XCloseDisplay(dpy);
		return NULL;
	}
	return new X11Display(dpy);
}

const DisplayBackend kX11Backend = {"x11", 10, open_x11_display};
const bool kRegistered = (register_display_backend(&kX11Backend), true);

}  // namespace

}  // namespace platform

// Named by the backend's link options (--undefined), so a program that links
// the backend's archive always takes this file and with it the registrar.
extern "C" void huemark_display_x11_linked() {}

// The X11 display's event thread: the queue other threads hand work to, the
// loop that runs it and reads events, and events turned into messages for
// the windows.

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include <Utf8.h>

#include "X11Display.h"
#include "X11Input.h"

namespace platform {

using namespace x11;

void X11Display::EventLoop()
{
	fRequests.BecomeEventThread();
	// libXrandr's loading and RandR's round trips happen here, while the first
	// window is still being built, not before the display is handed out.
	// Requests that come meanwhile are answered between its steps (a
	// pop-up's pointer queries); only the monitors wait for it to end.
	WatchScreenChanges();
	for (;;) {
		fRequests.RunPending();
		while (XPending(fDisplay)) {
			XEvent event;
			XNextEvent(fDisplay, &event);
			if (XFilterEvent(&event, None))
				continue;
			HandleEvent(event);
		}
		XFlush(fDisplay);
		if (fRequests.HasPending())
			continue;
		pollfd fds[2] = {{ConnectionNumber(fDisplay), POLLIN, 0}, {fRequests.WakeFd(), POLLIN, 0}};
		if (poll(fds, 2, -1) < 0 && errno != EINTR)
			continue;
		if (fds[1].revents & POLLIN)
			fRequests.DrainWake();
	}
}

void X11Display::HandleEvent(XEvent& event)
{
	if (HandleSelectionEvent(event) || HandleScreenEvent(event))
		return;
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
			BRect frame = logical_rect(
				BRect(x, y, x + event.xconfigure.width - 1, y + event.xconfigure.height - 1), fScale);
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
				Logical(b.x, b.y), Logical(b.x_root, b.y_root), buttons, modifiers);
			break;
		}
		case MotionNotify: {
			// Only the latest position matters to a window that is behind.
			while (XCheckTypedWindowEvent(fDisplay, window->xid, MotionNotify, &event)) {
			}
			const XMotionEvent& m = event.xmotion;
			PostMouse(window, B_MOUSE_MOVED, Logical(m.x, m.y), Logical(m.x_root, m.y_root),
				buttons_from_state(m.state), modifiers_from_state(m.state));
			break;
		}
		case KeyPress:
		case KeyRelease:
			HandleKey(window, event.xkey, event.type == KeyPress);
			break;
	}
}

void X11Display::HandleKey(X11Window* window, XKeyEvent& key, bool press)
{
	char buffer[64];
	KeySym sym = NoSymbol;
	int length = 0;
	std::string bytes;
	if (press && window->ic != NULL) {
		Status status;
		length = Xutf8LookupString(window->ic, &key, buffer, sizeof(buffer) - 1, &sym, &status);
		if (status == XBufferOverflow) {
			// An input method may commit more than fits (a whole phrase);
			// the length it reported is what the text needs, so ask again.
			std::string larger((size_t)length + 1, '\0');
			length = Xutf8LookupString(window->ic, &key, larger.data(), (int)larger.size() - 1,
				&sym, &status);
			if (status == XLookupChars || status == XLookupBoth)
				bytes.assign(larger.data(), std::max(length, 0));
		} else if (status == XLookupChars || status == XLookupBoth) {
			bytes.assign(buffer, std::max(length, 0));
		}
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

}  // namespace platform

// X windows of the X11 display, on its event thread: creation with class,
// title, size hints and window type, the pop-up's grabs, and putting the
// front buffer's pixels on the screen.

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "X11Display.h"

namespace platform {

void X11Display::CreateXWindow(X11Window* window)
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
	window->xid = XCreateWindow(fDisplay, fRoot, Pixels(f.left), Pixels(f.top),
		pixel_extent(f.IntegerWidth() + 1, fScale), pixel_extent(f.IntegerHeight() + 1, fScale), 0, CopyFromParent, InputOutput, CopyFromParent, mask, &attributes);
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
	// A pop-up menu reads only keys (arrows, Return, Escape), never text,
	// so it gets no input context and opens no input method.
	XIM im = window->type == B_POPUP_MENU_WINDOW ? NULL : InputMethod();
	if (im != NULL) {
		window->ic = XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
			XNClientWindow, window->xid, XNFocusWindow, window->xid, (char*)NULL);
	}
	fWindows.push_back(window);
	XFlush(fDisplay);
}

void X11Display::SendTitle(X11Window* window)
{
	XStoreName(fDisplay, window->xid, window->title.c_str());
	XChangeProperty(fDisplay, window->xid, fNetWmName, fUtf8String, 8, PropModeReplace,
		(const unsigned char*)window->title.c_str(), (int)window->title.size());
}

void X11Display::SendHints(X11Window* window)
{
	XSizeHints* hints = XAllocSizeHints();
	if (hints == NULL)
		return;
	// Position hints make window managers keep the frame we asked for;
	// static gravity makes that the content's position, not the border's.
	hints->flags = PPosition | USPosition | PMinSize | PMaxSize | PWinGravity;
	hints->x = Pixels(window->frame.left);
	hints->y = Pixels(window->frame.top);
	hints->min_width = pixel_extent((int)window->minWidth + 1, fScale);
	hints->min_height = pixel_extent((int)window->minHeight + 1, fScale);
	hints->max_width = std::min(pixel_extent((int)std::min(window->maxWidth, 32766.0f) + 1, fScale), 32767);
	hints->max_height = std::min(pixel_extent((int)std::min(window->maxHeight, 32766.0f) + 1, fScale), 32767);
	hints->win_gravity = StaticGravity;
	XSetWMNormalHints(fDisplay, window->xid, hints);
	XFree(hints);
}

void X11Display::SendType(X11Window* window)
{
	Atom atom = fTypeNormal;
	if (window->type == B_MODAL_WINDOW)
		atom = fTypeDialog;
	else if (window->type == B_POPUP_MENU_WINDOW)
		atom = fTypePopupMenu;
	else if (window->type == B_FLOATING_WINDOW)
		atom = fTypeUtility;
	XChangeProperty(fDisplay, window->xid, fNetWmType, XA_ATOM, 32, PropModeReplace,
		(const unsigned char*)&atom, 1);
	if (window->type == B_MODAL_WINDOW) {
		XChangeProperty(fDisplay, window->xid, fNetWmState, XA_ATOM, 32, PropModeReplace,
			(const unsigned char*)&fStateModal, 1);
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
void X11Display::Grab(X11Window* window)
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

void X11Display::Ungrab(X11Window* window)
{
	if (!window->grabbed)
		return;
	XUngrabPointer(fDisplay, CurrentTime);
	XUngrabKeyboard(fDisplay, CurrentTime);
	window->grabbed = false;
}

void X11Display::Put(X11Window* window, int x, int y, int w, int h)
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

X11Window* X11Display::Find(::Window xid)
{
	for (X11Window* w : fWindows)
		if (w->xid == xid)
			return w;
	return NULL;
}

}  // namespace platform

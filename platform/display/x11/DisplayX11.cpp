// The X11 display backend: opening the connection (the display must offer a
// 24-bit true-colour visual), setting up the event thread, and registering
// the backend. The class is described in X11Display.h.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "X11Display.h"

namespace platform {

namespace {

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

}  // namespace

X11Display::X11Display(::Display* dpy) : fDisplay(dpy)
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
	WatchScreenChanges();
	XSetErrorHandler(quiet_error_handler);
	XSetIOErrorHandler(io_error_handler);
	// Input methods attach only under the user's character type. Only
	// LC_CTYPE is taken, so numbers and the programs' texts stay byte-exact,
	// and a program that chose a character type itself keeps it.
	const char* ctype = setlocale(LC_CTYPE, NULL);
	if (ctype == NULL || strcmp(ctype, "C") == 0 || strcmp(ctype, "POSIX") == 0)
		setlocale(LC_CTYPE, "");
	if (XSupportsLocale()) {
		XSetLocaleModifiers("");
		fIM = XOpenIM(dpy, NULL, NULL, NULL);
	}
	std::thread([this] { EventLoop(); }).detach();
}

namespace {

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

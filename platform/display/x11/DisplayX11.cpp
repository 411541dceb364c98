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

#include <X11/Xresource.h>

#include "RandrCalls.h"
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
	// Input methods attach only under the user's character type. Only
	// LC_CTYPE is taken, so numbers and the programs' texts stay byte-exact,
	// and a program that chose a character type itself keeps it. It is set
	// here, before any other thread of ours starts, because setlocale is not
	// safe beside threads that read the locale (HarfBuzz takes its default
	// language from it at the first text shaped), and so that every start
	// shapes its texts under the same language.
	const char* ctype = setlocale(LC_CTYPE, NULL);
	if (ctype == NULL || strcmp(ctype, "C") == 0 || strcmp(ctype, "POSIX") == 0)
		setlocale(LC_CTYPE, "");
	// The event thread starts next: a new thread takes a while to be
	// scheduled, and loading libXrandr needs no connection, so both happen
	// while the rest of the connection is set up here. It touches the
	// connection only once this constructor is done.
	std::thread([this] {
		randr_calls();
		fConstructed.wait();
		EventLoop();
	}).detach();
	fScreen = DefaultScreen(dpy);
	fRoot = RootWindow(dpy, fScreen);
	fScreenFrame = BRect(0, 0, DisplayWidth(dpy, fScreen) - 1, DisplayHeight(dpy, fScreen) - 1);
	// One round trip for all of them instead of one each, the window types
	// too: otherwise making a window would wait for one.
	char* names[] = {(char*)"WM_DELETE_WINDOW", (char*)"WM_PROTOCOLS", (char*)"_NET_WM_NAME",
		(char*)"UTF8_STRING", (char*)"_NET_WM_WINDOW_TYPE", (char*)"_NET_WM_STATE",
		(char*)"_MOTIF_WM_HINTS", (char*)"_NET_WM_WINDOW_TYPE_NORMAL",
		(char*)"_NET_WM_WINDOW_TYPE_DIALOG", (char*)"_NET_WM_WINDOW_TYPE_POPUP_MENU",
		(char*)"_NET_WM_WINDOW_TYPE_UTILITY", (char*)"_NET_WM_STATE_MODAL"};
	Atom atoms[12] = {};
	XInternAtoms(dpy, names, 12, False, atoms);
	fDeleteWindow = atoms[0];
	fProtocols = atoms[1];
	fNetWmName = atoms[2];
	fUtf8String = atoms[3];
	fNetWmType = atoms[4];
	fNetWmState = atoms[5];
	fMotifHints = atoms[6];
	fTypeNormal = atoms[7];
	fTypeDialog = atoms[8];
	fTypePopupMenu = atoms[9];
	fTypeUtility = atoms[10];
	fStateModal = atoms[11];
	fScale = ReadScale();
	fGC = XCreateGC(dpy, fRoot, 0, NULL);
	XSetErrorHandler(quiet_error_handler);
	XSetIOErrorHandler(io_error_handler);
	fConstructed.count_down();
}

// The variables win; else Xft.dpi, the resource desktops and xrdb set for
// every toolkit, as dpi / 96. Xlib read the RESOURCE_MANAGER property of the
// root window when the connection opened.
float X11Display::ReadScale()
{
	float scale = scale_from_environment();
	if (scale > 0)
		return scale;
	const char* resources = XResourceManagerString(fDisplay);
	if (resources == NULL)
		return 1;
	XrmInitialize();
	XrmDatabase database = XrmGetStringDatabase(resources);
	if (database == NULL)
		return 1;
	char* type = NULL;
	XrmValue value;
	double dpi = 0;
	if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != NULL)
		dpi = strtod(value.addr, NULL);
	XrmDestroyDatabase(database);
	return dpi > 0 ? snap_scale(dpi / 96) : 1;
}

XIM X11Display::InputMethod()
{
	// Opened at the first window that can take text: reading the locale's
	// compose table is most of a pop-up's start, and a menu takes no text.
	if (!fIMTried) {
		fIMTried = true;
		if (XSupportsLocale()) {
			XSetLocaleModifiers("");
			fIM = XOpenIM(fDisplay, NULL, NULL, NULL);
		}
	}
	return fIM;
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

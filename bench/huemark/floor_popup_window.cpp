// The floor for the pop-up benchmarks: the least a program can do to put a
// menu-sized pop-up at the pointer. Opens the display, asks where the
// pointer is (one XQueryPointer), maps an override-redirect window there,
// fills it when it is exposed, holds the pointer and the keyboard as a
// pop-up does, and exits at the first press of a button or a key.
// Run: floor_popup_window [WIDTH HEIGHT] (default 112x206, about the menu's size).
#include <X11/Xlib.h>

#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv)
{
	unsigned width = argc > 2 ? (unsigned)atoi(argv[1]) : 112;
	unsigned height = argc > 2 ? (unsigned)atoi(argv[2]) : 206;
	Display* dpy = XOpenDisplay(NULL);
	if (dpy == NULL)
		return 1;
	Window root = DefaultRootWindow(dpy), child;
	int x = 0, y = 0, wx, wy;
	unsigned mask;
	XQueryPointer(dpy, root, &root, &child, &x, &y, &wx, &wy, &mask);
	XSetWindowAttributes attributes = {};
	attributes.override_redirect = True;
	attributes.background_pixel = 0xd8d8d8;
	attributes.event_mask = ExposureMask | ButtonPressMask | KeyPressMask;
	Window window = XCreateWindow(dpy, root, x, y, width, height, 0, CopyFromParent, InputOutput,
		CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
	XMapRaised(dpy, window);
	GC gc = XCreateGC(dpy, window, 0, NULL);
	XSetForeground(dpy, gc, 0xff0000);
	bool grabbed = false;
	for (;;) {
		XEvent event;
		XNextEvent(dpy, &event);
		if (event.type == Expose) {
			XFillRectangle(dpy, window, gc, 4, 40, 16, 16);
			if (!grabbed) {
				// The same grabs as a pop-up menu, retried while the
				// button that started us may still hold one.
				for (int i = 0; i < 200; i++) {
					if (XGrabPointer(dpy, window, False, ButtonPressMask, GrabModeAsync,
							GrabModeAsync, None, None, CurrentTime) == GrabSuccess
						&& XGrabKeyboard(dpy, window, True, GrabModeAsync, GrabModeAsync,
							CurrentTime) == GrabSuccess)
						break;
					usleep(1000);
				}
				grabbed = true;
			}
			XFlush(dpy);
		} else if (event.type == ButtonPress || event.type == KeyPress) {
			break;
		}
	}
	XCloseDisplay(dpy);
	return 0;
}

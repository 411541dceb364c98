// The floor for the window benchmarks: the least a program can do to put a
// window with content on the X display. Opens the display, maps a window,
// waits for its first expose, fills it, waits for the server, then prints
// its peak resident memory in kB and exits.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

static long peak_rss_kb()
{
	FILE* f = fopen("/proc/self/status", "r");
	char line[256];
	long kb = -1;
	while (f != NULL && fgets(line, sizeof(line), f) != NULL)
		if (strncmp(line, "VmHWM:", 6) == 0)
			sscanf(line + 6, "%ld", &kb);
	if (f != NULL)
		fclose(f);
	return kb;
}

int main()
{
	Display* dpy = XOpenDisplay(NULL);
	if (dpy == NULL)
		return 1;
	Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 100, 100, 200, 120, 0, 0, 0xd8d8d8);
	XSelectInput(dpy, w, ExposureMask);
	XMapWindow(dpy, w);
	XEvent event;
	do
		XNextEvent(dpy, &event);
	while (event.type != Expose);
	GC gc = XCreateGC(dpy, w, 0, NULL);
	XSetForeground(dpy, gc, 0xc80000);
	XFillRectangle(dpy, w, gc, 10, 10, 40, 40);
	XSync(dpy, False);
	printf("%ld\n", peak_rss_kb());
	XCloseDisplay(dpy);
	return 0;
}

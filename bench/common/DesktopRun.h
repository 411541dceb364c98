// What the whole-process benchmarks of the pop-up share: a scratch HOME and
// XDG folders so a run touches none of the user's files, programs spawned
// with their output discarded, and the observer connection's look at the
// X server (windows mapped, where they are, what they show).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace bench {

// Makes a scratch folder from `pattern` (mkdtemp) with home, config, data,
// cache, state and runtime below it and points HOME and the XDG variables
// there. The folder, or "" when it cannot be made.
inline std::string make_scratch_home(const char* pattern)
{
	namespace fs = std::filesystem;
	std::string made = pattern;
	if (mkdtemp(made.data()) == nullptr)
		return "";
	for (const char* sub : {"home", "config", "data", "cache", "state", "runtime"})
		fs::create_directories(made + "/" + sub);
	fs::permissions(made + "/runtime", fs::perms::owner_all, fs::perm_options::replace);
	setenv("HOME", (made + "/home").c_str(), 1);
	setenv("XDG_CONFIG_HOME", (made + "/config").c_str(), 1);
	setenv("XDG_DATA_HOME", (made + "/data").c_str(), 1);
	setenv("XDG_CACHE_HOME", (made + "/cache").c_str(), 1);
	setenv("XDG_STATE_HOME", (made + "/state").c_str(), 1);
	setenv("XDG_RUNTIME_DIR", (made + "/runtime").c_str(), 1);
	return made;
}

// Starts args[0] (a path) with the benchmark's environment and its standard
// output discarded; -1 when it cannot be started.
inline pid_t spawn_quiet(const std::vector<std::string>& args)
{
	std::vector<char*> argv;
	for (const std::string& a : args)
		argv.push_back(const_cast<char*>(a.c_str()));
	argv.push_back(nullptr);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
	pid_t pid = -1;
	if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
		pid = -1;
	posix_spawn_file_actions_destroy(&actions);
	return pid;
}

// The next top-level window mapped that `wanted` accepts, or 0 after 20 s;
// between batches of events it polls the connection for `pollMs`.
inline ::Window wait_for_map(Display* display, int pollMs,
	const std::function<bool(const XMapEvent&)>& wanted)
{
	auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
	int fd = ConnectionNumber(display);
	while (std::chrono::steady_clock::now() < end) {
		while (XPending(display)) {
			XEvent event;
			XNextEvent(display, &event);
			if (event.type == MapNotify && wanted(event.xmap))
				return event.xmap.window;
		}
		pollfd pfd = {fd, POLLIN, 0};
		poll(&pfd, 1, pollMs);
	}
	return 0;
}

// Forgets the events so far, so the next wait sees only what follows.
inline void drain_events(Display* display)
{
	XSync(display, False);
	while (XPending(display)) {
		XEvent event;
		XNextEvent(display, &event);
	}
}

inline bool window_box(Display* display, ::Window window, int* x, int* y, int* width, int* height)
{
	XWindowAttributes attributes;
	if (!XGetWindowAttributes(display, window, &attributes))
		return false;
	*x = attributes.x;
	*y = attributes.y;
	*width = attributes.width;
	*height = attributes.height;
	return true;
}

// Where the first pure red pixel of the screen's rectangle (x, y, width,
// height) is, row by row, in screen coordinates; false when there is none
// (yet) or the screen cannot be read.
inline bool find_red_now(Display* display, int x, int y, int width, int height, int* screenX,
	int* screenY)
{
	XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, width, height,
		AllPlanes, ZPixmap);
	if (image == nullptr)
		return false;
	for (int row = 0; row < height; row++)
		for (int col = 0; col < width; col++)
			if ((XGetPixel(image, col, row) & 0xffffff) == 0xff0000) {
				XDestroyImage(image);
				*screenX = x + col;
				*screenY = y + row;
				return true;
			}
	XDestroyImage(image);
	return false;
}

}  // namespace bench

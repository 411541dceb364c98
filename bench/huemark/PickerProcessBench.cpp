// The pop-up as a whole process, on a private Xvfb, each figure side by side
// with the floor program floor_popup_window (a bare Xlib override-redirect
// window at the pointer), alternating round by round:
//   - start → mapped: from spawning the program to the X server mapping its
//     pop-up (seen by an observer connection as MapNotify on the root);
//   - memory with the pop-up open: VmRSS and VmHWM of the process once the
//     pop-up shows its pixels;
//   - choice → process gone, for every way out: a click on "Hot", a click
//     beside the menu, Escape, Down and Return ("no label"), and the close
//     box of the settings window. The input is sent with XTest; the work's
//     end is the last attribute change of the file (inotify IN_ATTRIB), or
//     the settings file written, or, for a dismissal, the input itself; the
//     process is gone when its pidfd says so. The floor is the same input
//     ending the floor program.
// Prints medians and ratios. Run: bench_PickerProcessBench [--rounds N]
// [--load N] (N busy loops beside the runs) [--huemark PATH]
// [--only start|exit] [--session-bus] (keep DBUS_SESSION_BUS_ADDRESS: run
// it under dbus-run-session to include the emblems through GVfs).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "DesktopRun.h"
#include "PrivateX.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string gHuemark;
std::string gFloor;
std::string gScratch;
Display* gDisplay = nullptr;
int gWidth = 112, gHeight = 206;  // the menu's size, learnt from the first opening

double ms(Clock::duration d)
{
	return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> values)
{
	if (values.empty())
		return -1;
	std::sort(values.begin(), values.end());
	size_t n = values.size();
	return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Child {
	pid_t pid = -1;
	int pidfd = -1;
};

Child spawn(const std::vector<std::string>& args)
{
	Child child;
	child.pid = bench::spawn_quiet(args);
	if (child.pid > 0)
		child.pidfd = (int)syscall(SYS_pidfd_open, child.pid, 0);
	return child;
}

// Ends the child for certain (a lost input must not hang the benchmark).
void reap(Child& child, bool kill_first = false)
{
	if (child.pid <= 0)
		return;
	if (kill_first)
		kill(child.pid, SIGKILL);
	int status;
	waitpid(child.pid, &status, 0);
	if (child.pidfd >= 0)
		close(child.pidfd);
	child = Child();
}

// The next top-level window mapped, or 0 after 20 s.
::Window wait_for_map(bool overrideRedirect)
{
	return bench::wait_for_map(gDisplay, 20, [overrideRedirect](const XMapEvent& map) {
		return (bool)map.override_redirect == overrideRedirect;
	});
}

// Where the first pure red pixel of the window shows on the screen, once it
// is drawn (the floor's square, the menu's "Hot" swatch); false after 5 s.
bool find_red(::Window window, int* screenX, int* screenY)
{
	int x, y, width, height;
	if (!bench::window_box(gDisplay, window, &x, &y, &width, &height))
		return false;
	Clock::time_point end = Clock::now() + std::chrono::seconds(5);
	while (Clock::now() < end) {
		if (bench::find_red_now(gDisplay, x, y, width, height, screenX, screenY))
			return true;
		usleep(1000);
	}
	return false;
}

void move_pointer(int x, int y)
{
	XTestFakeMotionEvent(gDisplay, -1, x, y, CurrentTime);
	XSync(gDisplay, False);
}

void click()
{
	XTestFakeButtonEvent(gDisplay, 1, True, CurrentTime);
	XTestFakeButtonEvent(gDisplay, 1, False, CurrentTime);
	XSync(gDisplay, False);
}

void key(KeySym sym)
{
	KeyCode code = XKeysymToKeycode(gDisplay, sym);
	XTestFakeKeyEvent(gDisplay, code, True, CurrentTime);
	XTestFakeKeyEvent(gDisplay, code, False, CurrentTime);
	XSync(gDisplay, False);
}

struct Memory {
	long rssKb = -1;
	long hwmKb = -1;
};

Memory read_status(pid_t pid)
{
	Memory status;
	FILE* f = fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
	char line[256];
	while (f != nullptr && fgets(line, sizeof(line), f) != nullptr) {
		if (strncmp(line, "VmRSS:", 6) == 0)
			sscanf(line + 6, "%ld", &status.rssKb);
		if (strncmp(line, "VmHWM:", 6) == 0)
			sscanf(line + 6, "%ld", &status.hwmKb);
	}
	if (f != nullptr)
		fclose(f);
	return status;
}

std::string make_file(const char* label = nullptr)
{
	static int count = 0;
	std::string path = gScratch + "/files/file" + std::to_string(count++) + ".txt";
	FILE* f = fopen(path.c_str(), "w");
	if (f != nullptr) {
		fputs("text\n", f);
		fclose(f);
	}
	if (label != nullptr)
		setxattr(path.c_str(), "user.META:label", label, strlen(label) + 1, 0);
	return path;
}

std::string label_of(const std::string& path)
{
	char value[256];
	ssize_t got = getxattr(path.c_str(), "user.META:label", value, sizeof(value) - 1);
	if (got < 0)
		return "";
	return std::string(value, strnlen(value, (size_t)got));
}

// --- start → mapped, memory ------------------------------------------------

struct Opening {
	double mappedMs = -1;
	Memory status;
};

// Starts `args`, waits for its pop-up and its red pixel, reads its memory,
// then ends it with Escape.
Opening open_and_measure(const std::vector<std::string>& args, bool learnSize)
{
	Opening result;
	bench::drain_events(gDisplay);
	Clock::time_point start = Clock::now();
	Child child = spawn(args);
	::Window window = child.pid > 0 ? wait_for_map(true) : 0;
	Clock::time_point mapped = Clock::now();
	int x, y;
	if (window == 0 || !find_red(window, &x, &y)) {
		reap(child, true);
		return result;
	}
	result.mappedMs = ms(mapped - start);
	result.status = read_status(child.pid);
	int wx, wy, width, height;
	if (learnSize && bench::window_box(gDisplay, window, &wx, &wy, &width, &height)) {
		gWidth = width;
		gHeight = height;
	}
	key(XK_Escape);
	reap(child);
	return result;
}

bool run_start_and_memory(int rounds)
{
	std::string file = make_file();
	// The first start registers the program and fills the caches a user's
	// second start finds; it is not counted.
	if (open_and_measure({gHuemark, file}, true).mappedMs < 0) {
		fprintf(stderr, "the pop-up was not mapped or shows no \"Hot\"\n");
		return false;
	}
	std::string width = std::to_string(gWidth), height = std::to_string(gHeight);
	std::vector<double> ours, floor, oursRss, floorRss, oursHwm, floorHwm;
	for (int i = 0; i < rounds; i++) {
		Opening a = open_and_measure({gHuemark, file}, false);
		Opening b = open_and_measure({gFloor, width, height}, false);
		if (a.mappedMs < 0 || b.mappedMs < 0) {
			fprintf(stderr, "a window was not mapped or drawn\n");
			return false;
		}
		ours.push_back(a.mappedMs);
		floor.push_back(b.mappedMs);
		oursRss.push_back(a.status.rssKb / 1024.0);
		floorRss.push_back(b.status.rssKb / 1024.0);
		oursHwm.push_back(a.status.hwmKb / 1024.0);
		floorHwm.push_back(b.status.hwmKb / 1024.0);
	}
	printf("%-34s %10s %10s %8s\n", "work (median)", "ours", "floor", "ratio");
	printf("%-34s %8.1f ms %7.1f ms %7.2fx\n", "start -> pop-up mapped", median(ours),
		median(floor), median(ours) / median(floor));
	printf("%-34s %8.1f MB %7.1f MB %7.2fx\n", "VmRSS with the pop-up open", median(oursRss),
		median(floorRss), median(oursRss) / median(floorRss));
	printf("%-34s %8.1f MB %7.1f MB %7.2fx\n", "VmHWM with the pop-up open", median(oursHwm),
		median(floorHwm), median(oursHwm) / median(floorHwm));
	fflush(stdout);
	return true;
}

// --- choice → process gone ---------------------------------------------------

struct Ending {
	double inputToEndMs = -1;  // input sent → the work's last change
	double endToGoneMs = -1;   // the work's last change → the process gone
};

// Waits until the child is gone, noting the last event on `watch` (an
// inotify descriptor, or -1); false after 30 s, when the child is killed.
bool wait_gone(Child& child, int watch, Clock::time_point* lastChange, Clock::time_point* gone)
{
	Clock::time_point end = Clock::now() + std::chrono::seconds(30);
	while (Clock::now() < end) {
		pollfd fds[2] = {{child.pidfd, POLLIN, 0}, {watch, POLLIN, 0}};
		int ready = poll(fds, watch >= 0 ? 2 : 1, 100);
		Clock::time_point now = Clock::now();
		if (ready > 0 && (fds[1].revents & POLLIN)) {
			char buffer[4096];
			if (read(watch, buffer, sizeof(buffer)) > 0)
				*lastChange = now;
		}
		if (ready > 0 && (fds[0].revents & POLLIN)) {
			*gone = now;
			reap(child);
			return true;
		}
	}
	reap(child, true);
	return false;
}

// One way out of the pop-up: `prepare` gets the mapped window and readies
// the input (a pointer move), `act` sends the input; `check` says whether
// the file came out as that way should leave it.
struct Path {
	const char* name;
	const char* label;  // the file's label before the run
	std::function<bool(::Window)> prepare;
	std::function<void()> act;
	bool work;          // whether the way out changes the file
	std::function<bool(const std::string&)> check;
	bool byKey;         // the floor is ended by a key rather than a click
};

Ending run_path(const Path& path)
{
	Ending result;
	std::string file = make_file(path.label);
	bench::drain_events(gDisplay);
	Child child = spawn({gHuemark, file});
	::Window window = child.pid > 0 ? wait_for_map(true) : 0;
	if (window == 0 || !path.prepare(window)) {
		reap(child, true);
		return result;
	}
	usleep(30000);  // let the pointer's move reach the menu, as a hand's would
	int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
	inotify_add_watch(watch, file.c_str(), IN_ATTRIB);
	Clock::time_point input = Clock::now();
	path.act();
	Clock::time_point lastChange = input, gone;
	bool ended = wait_gone(child, path.work ? watch : -1, &lastChange, &gone);
	close(watch);
	if (!ended || !path.check(file)) {
		fprintf(stderr, "%s: the program did not end as it should (label now \"%s\")\n", path.name,
			label_of(file).c_str());
		return result;
	}
	result.inputToEndMs = ms(lastChange - input);
	result.endToGoneMs = ms(gone - lastChange);
	return result;
}

// The close box of the settings window: Huemark without files, closed as a
// window manager closes a window; the work is saving the settings.
Ending run_close_box()
{
	Ending result;
	std::string settingsDir = gScratch + "/config/Tovarra";
	fs::create_directories(settingsDir);
	bench::drain_events(gDisplay);
	Child child = spawn({gHuemark});
	::Window window = child.pid > 0 ? wait_for_map(false) : 0;
	if (window == 0) {
		reap(child, true);
		return result;
	}
	usleep(100000);  // let it draw and settle
	int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
	inotify_add_watch(watch, settingsDir.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
	XEvent event = {};
	event.xclient.type = ClientMessage;
	event.xclient.window = window;
	event.xclient.message_type = XInternAtom(gDisplay, "WM_PROTOCOLS", False);
	event.xclient.format = 32;
	event.xclient.data.l[0] = (long)XInternAtom(gDisplay, "WM_DELETE_WINDOW", False);
	event.xclient.data.l[1] = CurrentTime;
	Clock::time_point input = Clock::now();
	XSendEvent(gDisplay, window, False, NoEventMask, &event);
	XSync(gDisplay, False);
	Clock::time_point lastChange = input, gone;
	bool ended = wait_gone(child, watch, &lastChange, &gone);
	close(watch);
	if (!ended || lastChange == input) {
		fprintf(stderr, "close box: the program did not save and end\n");
		return result;
	}
	result.inputToEndMs = ms(lastChange - input);
	result.endToGoneMs = ms(gone - lastChange);
	return result;
}

// The floor's way out: the input sent to the floor program's pop-up → gone.
double floor_ending(bool byKey)
{
	bench::drain_events(gDisplay);
	Child child = spawn({gFloor, std::to_string(gWidth), std::to_string(gHeight)});
	::Window window = child.pid > 0 ? wait_for_map(true) : 0;
	int x, y;
	if (window == 0 || !find_red(window, &x, &y)) {
		reap(child, true);
		return -1;
	}
	usleep(30000);
	Clock::time_point input = Clock::now();
	if (byKey)
		key(XK_Escape);
	else
		click();
	Clock::time_point lastChange = input, gone;
	if (!wait_gone(child, -1, &lastChange, &gone))
		return -1;
	return ms(gone - input);
}

// One row of the exit table: `rounds` of our way out, each beside the floor's;
// false when one of them failed.
bool measure_ending(const char* name, int rounds, const std::function<Ending()>& ours,
	const std::function<double()>& floorRun)
{
	std::vector<double> toEnd, toGone, total, floor;
	for (int i = 0; i < rounds; i++) {
		Ending e = ours();
		double f = floorRun();
		if (e.endToGoneMs < 0 || f < 0)
			return false;
		toEnd.push_back(e.inputToEndMs);
		toGone.push_back(e.endToGoneMs);
		total.push_back(e.inputToEndMs + e.endToGoneMs);
		floor.push_back(f);
	}
	printf("%-30s %11.1f ms %11.1f ms %11.1f ms %9.1f ms   (max end->gone %.1f ms)\n", name,
		median(toEnd), median(toGone), median(total), median(floor),
		*std::max_element(toGone.begin(), toGone.end()));
	fflush(stdout);
	return true;
}

bool run_exit_paths(int rounds)
{
	std::vector<Path> paths = {
		{"click on \"Hot\"", nullptr,
			[](::Window w) {
				int x, y;
				if (!find_red(w, &x, &y))
					return false;
				move_pointer(x + 40, y + 8);
				return true;
			},
			[] { click(); }, true, [](const std::string& f) { return label_of(f) == "Hot"; }, false},
		{"click beside the menu", "Cool",
			[](::Window w) {
				int x, y, width, height;
				if (!find_red(w, &x, &y) || !bench::window_box(gDisplay, w, &x, &y, &width, &height))
					return false;
				move_pointer(x + width + 60, y + height + 60);
				return true;
			},
			[] { click(); }, false, [](const std::string& f) { return label_of(f) == "Cool"; }, false},
		{"Escape", "Cool", [](::Window w) { int x, y; return find_red(w, &x, &y); },
			[] { key(XK_Escape); }, false,
			[](const std::string& f) { return label_of(f) == "Cool"; }, true},
		{"Down, Return (\"no label\")", "Cool",
			[](::Window w) {
				int x, y;
				if (!find_red(w, &x, &y))
					return false;
				key(XK_Down);
				return true;
			},
			[] { key(XK_Return); }, true, [](const std::string& f) { return label_of(f).empty(); },
			true},
	};
	printf("\n%-30s %14s %14s %14s %12s\n", "choice -> process gone (median)", "input->end",
		"end->gone", "input->gone", "floor");
	for (const Path& path : paths) {
		bool measured = measure_ending(path.name, rounds, [&path] {
			move_pointer(500, 400);
			return run_path(path);
		}, [&path] { return floor_ending(path.byKey); });
		if (!measured)
			return false;
	}
	return measure_ending("settings close box", rounds, run_close_box,
		[] { return floor_ending(false); });
}

// --- set-up ------------------------------------------------------------------

std::vector<pid_t> start_load(int loops)
{
	std::vector<pid_t> pids;
	for (int i = 0; i < loops; i++) {
		pid_t pid = fork();
		if (pid == 0) {
			for (;;)
				__asm__ volatile("");
		}
		if (pid > 0)
			pids.push_back(pid);
	}
	return pids;
}

}  // namespace

int main(int argc, char** argv)
{
	int rounds = 15, load = 0;
	std::string only;
	bool sessionBus = false;
	std::string self = fs::canonical("/proc/self/exe").string();
	gHuemark = (fs::path(self).parent_path().parent_path() / "huemark/Huemark").string();
	gFloor = (fs::path(self).parent_path() / "floor_popup_window").string();
	for (int i = 1; i < argc; i++)
		if (strcmp(argv[i], "--session-bus") == 0)
			sessionBus = true;
	for (int i = 1; i + 1 < argc; i += 2) {
		if (strcmp(argv[i], "--rounds") == 0)
			rounds = std::max(1, atoi(argv[i + 1]));
		else if (strcmp(argv[i], "--load") == 0)
			load = std::max(0, atoi(argv[i + 1]));
		else if (strcmp(argv[i], "--huemark") == 0)
			gHuemark = argv[i + 1];
		else if (strcmp(argv[i], "--only") == 0)
			only = argv[i + 1];
	}

	gScratch = bench::make_scratch_home("/tmp/huemark-picker-bench-XXXXXX");
	if (gScratch.empty())
		return 1;
	fs::create_directories(gScratch + "/files");
	unsetenv("WAYLAND_DISPLAY");
	// The file managers' emblems go through the session bus; without
	// --session-bus (run under dbus-run-session, with GVfs) they are skipped.
	if (!sessionBus)
		unsetenv("DBUS_SESSION_BUS_ADDRESS");

	test::PrivateX xvfb;
	gDisplay = xvfb.IsPrivate() ? XOpenDisplay(nullptr) : nullptr;
	int event, error, major, minor;
	if (gDisplay == nullptr || !XTestQueryExtension(gDisplay, &event, &error, &major, &minor)) {
		fprintf(stderr, "cannot start a private Xvfb with XTest\n");
		return 1;
	}
	XSelectInput(gDisplay, DefaultRootWindow(gDisplay), SubstructureNotifyMask);
	move_pointer(500, 400);
	std::vector<pid_t> loops = start_load(load);
	printf("Huemark: %s\nrounds: %d, busy loops beside: %d\n\n", gHuemark.c_str(), rounds, load);

	bool ok = (only == "exit" || run_start_and_memory(rounds))
		&& (only == "start" || run_exit_paths(rounds));

	for (pid_t pid : loops) {
		kill(pid, SIGKILL);
		waitpid(pid, nullptr, 0);
	}
	XCloseDisplay(gDisplay);
	fs::remove_all(gScratch);
	return ok ? 0 : 1;
}

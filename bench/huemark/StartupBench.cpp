// Whole-program timings of Huemark on a private Xvfb, each against the same
// moment of a floor program of ours that only opens one window:
//   - start to pop-up mapped: from spawning `Huemark FILE` to the X server
//     mapping its menu, against spawning the floor to its window mapped;
//   - click to end for 1,000 files: from the click on "Hot" to the
//     process's exit, against a click that ends the floor; both include
//     sending the click with xdotool, measured alone as BM_Click_Xdotool.
// Run: bench_StartupBench [--benchmark_repetitions=N]. The same executable
// run as `bench_StartupBench --floor-window` is the floor program.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <AppDefs.h>
#include <Application.h>
#include <View.h>
#include <Window.h>

#include "DesktopRun.h"
#include "PrivateX.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string gSelf;
std::string gHuemark;
std::string gScratch;
Display* gDisplay = nullptr;

// --- the floor program ------------------------------------------------

class QuitView : public BView {
public:
	QuitView(BRect frame) : BView(frame, "floor", B_FOLLOW_ALL_SIDES, B_WILL_DRAW) {}
	void MouseDown(BPoint) override { be_app->PostMessage(B_QUIT_REQUESTED); }
};

int run_floor()
{
	BApplication* app = new BApplication("application/x-vnd.huemark-bench-floor");
	BWindow* window = new BWindow(BRect(400, 300, 600, 500), "floor", B_TITLED_WINDOW,
		B_NOT_RESIZABLE);
	window->AddChild(new QuitView(window->Bounds()));
	window->Show();
	app->Run();
	delete app;
	return 0;
}

// --- harness ------------------------------------------------------------

void reap(pid_t pid)
{
	int status;
	waitpid(pid, &status, 0);
}

// Waits for the child to end; kills it and answers false after 30 s, so a
// lost click fails the benchmark instead of hanging it.
bool reap_within(pid_t pid)
{
	Clock::time_point end = Clock::now() + std::chrono::seconds(30);
	while (Clock::now() < end) {
		int status;
		if (waitpid(pid, &status, WNOHANG) == pid)
			return true;
		usleep(200);
	}
	kill(pid, SIGKILL);
	reap(pid);
	return false;
}

// Waits for the next top-level window to be mapped; false after 20 s.
bool wait_for_map(Window* mapped)
{
	*mapped = bench::wait_for_map(gDisplay, 50, [](const XMapEvent&) { return true; });
	return *mapped != 0;
}

void xdotool(const std::string& args)
{
	std::string command = "xdotool " + args + " >/dev/null 2>&1";
	if (std::system(command.c_str()) != 0)
		fprintf(stderr, "xdotool %s failed\n", args.c_str());
}

// A press and release without xdotool's built-in pause of `click`; what
// it costs on its own is measured by BM_Click_Xdotool.
const char* kClick = "mousedown 1 mouseup 1";

// Where the red square of "Hot" is on the mapped menu, in screen
// coordinates; the menu may need a moment to draw.
bool find_hot(Window menu, int* screenX, int* screenY)
{
	int x, y, width, height;
	if (!bench::window_box(gDisplay, menu, &x, &y, &width, &height))
		return false;
	for (int attempt = 0; attempt < 200; attempt++) {
		int redX, redY;
		if (bench::find_red_now(gDisplay, x, y, width, height, &redX, &redY)) {
			*screenX = redX + 40;
			*screenY = redY + 8;
			return true;
		}
		usleep(5000);
	}
	return false;
}

std::vector<std::string> make_files(int count)
{
	static int batch = 0;
	std::string dir = gScratch + "/files" + std::to_string(batch++);
	fs::create_directories(dir);
	std::vector<std::string> paths;
	for (int i = 0; i < count; i++) {
		std::string path = dir + "/file" + std::to_string(i) + ".txt";
		FILE* f = fopen(path.c_str(), "w");
		if (f != nullptr) {
			fputs("text\n", f);
			fclose(f);
		}
		paths.push_back(path);
	}
	return paths;
}

void dismiss_and_reap(Window window, pid_t pid)
{
	int x, y, width, height;
	if (bench::window_box(gDisplay, window, &x, &y, &width, &height))
		xdotool("mousemove " + std::to_string(x + width + 60) + " " + std::to_string(y + height + 60)
			+ " click 1 mousemove 500 400");
	reap(pid);
}

// --- benchmarks -----------------------------------------------------------

void BM_StartToWindow_Floor(benchmark::State& state)
{
	for (auto _ : state) {
		bench::drain_events(gDisplay);
		Clock::time_point start = Clock::now();
		pid_t pid = bench::spawn_quiet({gSelf, "--floor-window"});
		Window window = 0;
		if (pid < 0 || !wait_for_map(&window)) {
			state.SkipWithError("the floor window was not mapped");
			break;
		}
		state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
		xdotool("mousemove 500 400 click 1");
		reap(pid);
	}
}

void BM_StartToPopup_Huemark(benchmark::State& state)
{
	std::vector<std::string> file = make_files(1);
	for (auto _ : state) {
		bench::drain_events(gDisplay);
		Clock::time_point start = Clock::now();
		pid_t pid = bench::spawn_quiet({gHuemark, file[0]});
		Window window = 0;
		if (pid < 0 || !wait_for_map(&window)) {
			state.SkipWithError("the pop-up was not mapped");
			break;
		}
		state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
		dismiss_and_reap(window, pid);
	}
}

// The cost of sending the click at all, part of both click timings below.
void BM_Click_Xdotool(benchmark::State& state)
{
	xdotool("mousemove 20 20");
	for (auto _ : state) {
		Clock::time_point start = Clock::now();
		xdotool(kClick);
		state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
	}
}

void BM_ClickToEnd_Floor(benchmark::State& state)
{
	for (auto _ : state) {
		bench::drain_events(gDisplay);
		pid_t pid = bench::spawn_quiet({gSelf, "--floor-window"});
		Window window = 0;
		if (pid < 0 || !wait_for_map(&window)) {
			state.SkipWithError("the floor window was not mapped");
			break;
		}
		xdotool("mousemove 500 400");
		usleep(100000);  // let it draw and settle, as a user would
		Clock::time_point start = Clock::now();
		xdotool(kClick);
		if (!reap_within(pid)) {
			state.SkipWithError("the floor did not end after the click");
			break;
		}
		state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
	}
}

void BM_ClickToEnd_Huemark_1000Files(benchmark::State& state)
{
	for (auto _ : state) {
		state.PauseTiming();
		std::vector<std::string> files = make_files(1000);
		std::vector<std::string> args = {gHuemark};
		args.insert(args.end(), files.begin(), files.end());
		state.ResumeTiming();
		bench::drain_events(gDisplay);
		pid_t pid = bench::spawn_quiet(args);
		Window window = 0;
		int x, y;
		if (pid < 0 || !wait_for_map(&window) || !find_hot(window, &x, &y)) {
			state.SkipWithError("the pop-up was not mapped or shows no \"Hot\"");
			break;
		}
		// The pointer goes to the item first, as a user's would, and the
		// timing starts with the click.
		xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
		usleep(50000);
		Clock::time_point start = Clock::now();
		xdotool(kClick);
		if (!reap_within(pid)) {
			state.SkipWithError("the program did not end after the click");
			break;
		}
		state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
		xdotool("mousemove 500 400");
	}
	state.counters["files"] = 1000;
}

BENCHMARK(BM_StartToWindow_Floor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StartToPopup_Huemark)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Click_Xdotool)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ClickToEnd_Floor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ClickToEnd_Huemark_1000Files)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv)
{
	if (argc >= 2 && std::string(argv[1]) == "--floor-window")
		return run_floor();

	gSelf = fs::canonical("/proc/self/exe").string();
	gHuemark = (fs::path(gSelf).parent_path().parent_path() / "huemark/Huemark").string();
	if (const char* explicitPath = getenv("HUEMARK_BINARY"))
		gHuemark = explicitPath;
	// A private X server, HOME and XDG directories, so the benchmark touches
	// neither the user's display nor their files.
	gScratch = bench::make_scratch_home("/tmp/huemark-startup-bench-XXXXXX");
	if (gScratch.empty())
		return 1;

	test::PrivateX xvfb;
	gDisplay = xvfb.IsPrivate() ? XOpenDisplay(nullptr) : nullptr;
	if (gDisplay == nullptr) {
		fprintf(stderr, "cannot start a private Xvfb\n");
		return 1;
	}
	XSelectInput(gDisplay, DefaultRootWindow(gDisplay), SubstructureNotifyMask);
	xdotool("mousemove 500 400");

	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();

	XCloseDisplay(gDisplay);
	fs::remove_all(gScratch);
	return 0;
}

// Process start to the first frame of a window on the X display, and the
// peak memory of a process with one window, for the platform's window and
// for the floor program (plain Xlib). Each iteration starts a fresh
// process; "rss_kB" is the child's peak resident set. Needs DISPLAY.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <DisplayTesting.h>
#include <Screen.h>
#include <View.h>
#include <Window.h>

namespace {

std::string sSelf;

long peak_rss_kb()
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

// The child: one window like the floor's, shown; done once the display has
// presented its first frame and the server has answered a round trip.
int child_main()
{
	class Box : public BView {
	public:
		Box(BRect f) : BView(f, "box", B_FOLLOW_ALL_SIDES, B_WILL_DRAW) {}
		void Draw(BRect) override
		{
			SetHighColor(200, 0, 0);
			FillRect(BRect(10, 10, 49, 49));
		}
	};
	BWindow* window = new BWindow(BRect(100, 100, 299, 219), "Bench", B_TITLED_WINDOW, 0);
	window->AddChild(new Box(window->Bounds()));
	window->Show();
	if (platform::testing::find_window("Bench", 5000000) == NULL)
		return 1;
	BPoint where;
	BScreen().GetPointer(&where);
	printf("%ld\n", peak_rss_kb());
	fflush(stdout);
	_exit(0);
}

long run_child(const char* path, const char* arg)
{
	int fds[2];
	if (pipe(fds) != 0)
		return -1;
	pid_t pid = fork();
	if (pid == 0) {
		dup2(fds[1], 1);
		close(fds[0]);
		execl(path, path, arg, (char*)NULL);
		_exit(127);
	}
	close(fds[1]);
	char buffer[64] = {0};
	ssize_t n = read(fds[0], buffer, sizeof(buffer) - 1);
	close(fds[0]);
	int status = 0;
	waitpid(pid, &status, 0);
	if (n <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
		return -1;
	return atol(buffer);
}

void measure(benchmark::State& state, const std::string& path, const char* arg)
{
	if (getenv("DISPLAY") == NULL) {
		state.SkipWithError("DISPLAY is not set");
		return;
	}
	long rss = 0;
	for (auto _ : state) {
		rss = run_child(path.c_str(), arg);
		if (rss < 0) {
			state.SkipWithError("child failed");
			return;
		}
	}
	state.counters["rss_kB"] = (double)rss;
}

void BM_PlatformWindowFirstFrame(benchmark::State& state)
{
	measure(state, sSelf, "--child");
}

void BM_FloorXlibWindowFirstFrame(benchmark::State& state)
{
	std::string floor = sSelf.substr(0, sSelf.rfind('/') + 1) + "floor_xlib_window";
	measure(state, floor, NULL);
}

BENCHMARK(BM_FloorXlibWindowFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlatformWindowFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
	char self[4096];
	ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
	if (n <= 0)
		return 1;
	self[n] = '\0';
	sSelf = self;
	if (argc > 1 && strcmp(argv[1], "--child") == 0)
		return child_main();
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}

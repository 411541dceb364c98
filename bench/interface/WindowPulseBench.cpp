// What a window's pulse timer costs: a window shown and quit on the offscreen
// display, with only a plain view ("quiet": no pulse thread is made) and
// with a view that needs pulses ("pulsing": the timer thread is made and
// joined, as it was for every shown window before the timer came to run
// only for pulsing views). No pulse falls within an iteration at the
// default rate, so the difference is the thread's start and end. "threads"
// is the process's thread count while the window is shown.
#include <benchmark/benchmark.h>

#include <dirent.h>

#include <DisplayTesting.h>
#include <View.h>
#include <Window.h>

namespace {

int thread_count()
{
	DIR* tasks = opendir("/proc/self/task");
	int count = 0;
	while (tasks != NULL && readdir(tasks) != NULL)
		count++;
	if (tasks != NULL)
		closedir(tasks);
	return count - 2;  // . and ..
}

void show_and_quit(benchmark::State& state, uint32 viewFlags)
{
	platform::testing::use_offscreen_display();
	int threads = 0;
	for (auto _ : state) {
		BWindow* window = new BWindow(BRect(0, 0, 99, 99), "Pulses", B_TITLED_WINDOW, 0);
		window->AddChild(new BView(window->Bounds(), "view", B_FOLLOW_ALL_SIDES, viewFlags));
		window->Show();
		threads = thread_count();
		window->Lock();
		window->Quit();
	}
	state.counters["threads"] = threads;
}

void BM_ShowAndQuitQuietWindow(benchmark::State& state)
{
	show_and_quit(state, B_WILL_DRAW);
}

void BM_ShowAndQuitPulsingWindow(benchmark::State& state)
{
	show_and_quit(state, B_WILL_DRAW | B_PULSE_NEEDED);
}

BENCHMARK(BM_ShowAndQuitQuietWindow)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ShowAndQuitPulsingWindow)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

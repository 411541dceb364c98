// HuemarkFiles with 100,000 labelled files on one indexed tmpfs volume:
// the time from constructing the window to its first frame presented with
// every row in the list (and to the first frame with any row), against two
// baselines run side by side: the bare query (fetching `META:label=*` and
// reading each result's label, the work the scan thread cannot avoid) and
// the same window over an empty indexed volume. Ratios are printed at the
// end. Run as root (private mount namespace, tmpfs); offscreen display.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include <ColumnListView.h>
#include <DisplayTesting.h>
#include <FsInfo.h>
#include <Node.h>
#include <OS.h>
#include <Query.h>
#include <TypeConstants.h>
#include <Volume.h>

#include "../indexer/IndexerBenchSupport.h"
#include "FilesWindow.h"
#include "VolumeScan.h"

namespace {

constexpr int kFiles = 100000;
constexpr int kPerDirectory = 1000;
const char* kLabels[] = {"Essential", "Hot", "In Progress", "Cool", "Personal", "Project 1",
	"Project 2"};

using Clock = std::chrono::steady_clock;

std::string gSandbox;
double gFullSeconds = 0, gFirstRowSeconds = 0, gQuerySeconds = 0, gEmptySeconds = 0;

struct Volumes {
	std::unique_ptr<bench::TmpfsVolume> full;
	std::unique_ptr<bench::TmpfsVolume> empty;
	bool ready = false;

	Volumes()
	{
		if (geteuid() != 0)
			return;
		std::string parent = gSandbox + "/volumes";
		mkdir(parent.c_str(), 0755);
		full = std::make_unique<bench::TmpfsVolume>(parent, "full");
		empty = std::make_unique<bench::TmpfsVolume>(parent, "empty");
		if (!full->mounted() || !empty->mounted()
			|| fs_create_index(full->device(), "META:label", B_STRING_TYPE, 0) != B_OK
			|| fs_create_index(empty->device(), "META:label", B_STRING_TYPE, 0) != B_OK)
			return;
		for (int f = 0; f < kFiles; f++) {
			std::string dir = full->path() + "/d" + std::to_string(f / kPerDirectory);
			if (f % kPerDirectory == 0)
				mkdir(dir.c_str(), 0755);
			std::string path = dir + "/file-" + std::to_string(f) + ".txt";
			close(open(path.c_str(), O_WRONLY | O_CREAT, 0644));
			BNode node(path.c_str());
			const char* label = kLabels[f % 7];
			ssize_t length = (ssize_t)strlen(label) + 1;
			if (node.WriteAttr("META:label", B_STRING_TYPE, 0, label, length) != length)
				return;
		}
		ready = true;
	}
};

Volumes& volumes()
{
	static Volumes v;
	return v;
}

// Opens the window over `device` and waits for the frame that shows
// `rows` rows with no scan running. `firstRow` gets the time to the first
// frame with any row (0 when rows is 0).
bool first_screen(int32 device, int32 rows, double* seconds, double* firstRow)
{
	Clock::time_point start = Clock::now();
	FilesWindow* window = new FilesWindow(BRect(40, 40, 800, 520), {device});
	window->Show();
	*firstRow = 0;
	bool done = false;
	bigtime_t end = system_time() + 60000000;
	while (!done && system_time() < end) {
		window->Lock();
		int32 shown = window->List()->CountRows();
		if (shown > 0 && *firstRow == 0) {
			window->UpdateIfNeeded();
			*firstRow = std::chrono::duration<double>(Clock::now() - start).count();
		}
		done = !window->Scanning() && shown == rows;
		if (done)
			window->UpdateIfNeeded();
		window->Unlock();
		if (!done)
			snooze(500);
	}
	*seconds = std::chrono::duration<double>(Clock::now() - start).count();
	window->Lock();
	window->Quit();
	return done;
}

void BM_FirstScreen100k(benchmark::State& state)
{
	if (!volumes().ready) {
		state.SkipWithError("no volumes (needs root)");
		return;
	}
	bench::QuietStdout quiet;
	double total = 0, first = 0;
	for (auto _ : state) {
		double seconds, firstRow;
		if (!first_screen(volumes().full->device(), kFiles, &seconds, &firstRow)) {
			state.SkipWithError("the window did not show every row");
			return;
		}
		state.SetIterationTime(seconds);
		total += seconds;
		first += firstRow;
	}
	gFullSeconds = total / state.iterations();
	gFirstRowSeconds = first / state.iterations();
	state.counters["first_row_ms"] = gFirstRowSeconds * 1000;
}
BENCHMARK(BM_FirstScreen100k)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The same window over an empty indexed volume.
void BM_EmptyWindow(benchmark::State& state)
{
	if (!volumes().ready) {
		state.SkipWithError("no volumes (needs root)");
		return;
	}
	bench::QuietStdout quiet;
	double total = 0;
	for (auto _ : state) {
		double seconds, firstRow;
		if (!first_screen(volumes().empty->device(), 0, &seconds, &firstRow)) {
			state.SkipWithError("the empty window did not finish");
			return;
		}
		state.SetIterationTime(seconds);
		total += seconds;
	}
	gEmptySeconds = total / state.iterations();
}
BENCHMARK(BM_EmptyWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The bare query: fetch, and each result's label read, nothing shown.
void BM_BareQuery(benchmark::State& state)
{
	if (!volumes().ready) {
		state.SkipWithError("no volumes (needs root)");
		return;
	}
	double total = 0;
	int64 found = 0;
	for (auto _ : state) {
		Clock::time_point start = Clock::now();
		BVolume volume(volumes().full->device());
		BQuery query;
		query.SetVolume(&volume);
		query.SetPredicate("'META:label'='*'");
		query.Fetch();
		entry_ref ref;
		found = 0;
		std::string label;
		while (query.GetNextRef(&ref) == B_OK) {
			std::string path = std::string(ref.directory_path()) + "/" + ref.name;
			if (VolumeScan::ReadLabel(path.c_str(), &label))
				found++;
		}
		total += std::chrono::duration<double>(Clock::now() - start).count();
	}
	if (found != kFiles)
		state.SkipWithError("the query found another number of files");
	gQuerySeconds = total / state.iterations();
}
BENCHMARK(BM_BareQuery)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
	gSandbox = bench::enter_sandbox();
	platform::testing::use_offscreen_display();
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	if (gQuerySeconds > 0 && gFullSeconds > 0) {
		printf("first screen with all %d rows: %.1f ms, %.2fx the bare query (%.1f ms)\n", kFiles,
			gFullSeconds * 1000, gFullSeconds / gQuerySeconds, gQuerySeconds * 1000);
		printf("first screen with rows: %.1f ms; empty window: %.1f ms\n", gFirstRowSeconds * 1000,
			gEmptySeconds * 1000);
	}
	volumes().full.reset();
	volumes().empty.reset();
	bench::leave_sandbox(gSandbox);
	return 0;
}

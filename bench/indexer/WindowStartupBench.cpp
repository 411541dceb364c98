// Start-up of the indexer window with 5 volumes of 10,000 labelled files
// each: from constructing VolumeIndexWindow to its first frame presented
// with every row showing its count, against the baseline of counting the
// same labelled files with one BQuery per volume and nothing else (the
// queries the rows run themselves, on the same volumes, which include the
// machine's own). Five tmpfs volumes mounted in a private mount namespace;
// run as root. The offscreen display; settings and index databases live in
// a sandbox of the run.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <DisplayTesting.h>
#include <FsInfo.h>
#include <Node.h>
#include <Query.h>
#include <StringView.h>
#include <TypeConstants.h>
#include <Volume.h>

#include "IndexerBenchSupport.h"
#include "VolumeIndexWindow.h"
#include "VolumeRow.h"

namespace {

const int kVolumes = 5;
const int kLabelledPerVolume = 10000;
const int kPerDirectory = 500;

using Clock = std::chrono::steady_clock;

std::string gSandbox;

struct Volumes {
	std::vector<std::unique_ptr<bench::TmpfsVolume>> list;
	bool ready = false;

	Volumes()
	{
		if (geteuid() != 0)
			return;
		std::string parent = gSandbox + "/volumes";
		mkdir(parent.c_str(), 0755);
		for (int v = 0; v < kVolumes; v++) {
			list.push_back(std::make_unique<bench::TmpfsVolume>(parent, "v" + std::to_string(v)));
			bench::TmpfsVolume& volume = *list.back();
			if (!volume.mounted())
				return;
			// The index first, so every label written below enters it, as
			// when the files were labelled by the main program.
			if (fs_create_index(volume.device(), "META:label", B_STRING_TYPE, 0) != B_OK)
				return;
			for (int f = 0; f < kLabelledPerVolume; f++) {
				std::string dir = volume.path() + "/d" + std::to_string(f / kPerDirectory);
				if (f % kPerDirectory == 0)
					mkdir(dir.c_str(), 0755);
				std::string path = dir + "/f" + std::to_string(f);
				close(open(path.c_str(), O_WRONLY | O_CREAT, 0644));
				BNode node(path.c_str());
				if (node.WriteAttr("META:label", B_STRING_TYPE, 0, "Hot", 4) != 4)
					return;
			}
		}
		ready = true;
	}
};

Volumes& volumes()
{
	static Volumes v;
	return v;
}

bool rows_show_counts(VolumeIndexWindow* window)
{
	char expected[80];
	format_labeled_count(kLabelledPerVolume, expected, sizeof(expected));
	for (const auto& volume : volumes().list) {
		const VolumeRow* row = window->RowFor(volume->device());
		if (row == NULL || strcmp(row->countView->Text(), expected) != 0)
			return false;
	}
	return true;
}

void BM_WindowStartup(benchmark::State& state)
{
	if (!volumes().ready) {
		state.SkipWithError("no volumes (needs root)");
		return;
	}
	bench::QuietStdout quiet;
	int rows = 0;
	for (auto _ : state) {
		Clock::time_point start = Clock::now();
		VolumeIndexWindow* window = new VolumeIndexWindow();
		window->Show();
		bool shown = platform::testing::find_window("Volumes", 10000000) != NULL;
		bool counted = false;
		if (shown && window->Lock()) {
			counted = rows_show_counts(window);
			rows = window->CountRows();
			window->Unlock();
		}
		double seconds = std::chrono::duration<double>(Clock::now() - start).count();
		window->Lock();
		window->Quit();
		platform::testing::wait_window_closed("Volumes", 10000000);
		if (!shown || !counted) {
			state.SkipWithError("the window did not show the counts");
			return;
		}
		state.SetIterationTime(seconds);
	}
	state.counters["rows"] = rows;
}
BENCHMARK(BM_WindowStartup)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// The same counting queries alone, over every volume the window lists.
void BM_CountWithQueries(benchmark::State& state)
{
	if (!volumes().ready) {
		state.SkipWithError("no volumes (needs root)");
		return;
	}
	int64 total = 0;
	int rows = 0;
	for (auto _ : state) {
		total = 0;
		rows = 0;
		int32 cookie = 0;
		int32 device;
		while ((device = next_dev(&cookie)) >= 0) {
			BVolume volume(device);
			if (!volume.KnowsQuery() || !volume.KnowsAttr())
				continue;
			rows++;
			BQuery query;
			query.SetVolume(&volume);
			query.SetPredicate("'META:label'='*'");
			query.Fetch();
			entry_ref ref;
			while (query.GetNextRef(&ref) == B_OK)
				total++;
		}
	}
	if (total < static_cast<int64>(kVolumes) * kLabelledPerVolume)
		state.SkipWithError("the queries found fewer labelled files than were written");
	state.counters["rows"] = rows;
	state.counters["labelled"] = static_cast<double>(total);
}
BENCHMARK(BM_CountWithQueries)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv)
{
	gSandbox = bench::enter_sandbox();
	platform::testing::use_offscreen_display();
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	volumes().list.clear();
	bench::leave_sandbox(gSandbox);
	return 0;
}

// A reindex pass over a volume of 100,000 entries, 1% of them labelled,
// against the floor of walking the same tree and reading each entry's label
// attribute with plain system calls (FloorWalk.h, which floor_walk_labels
// also runs on its own).
// The volume is an ext4 image mounted on a loop device (tmpfs when that is
// not possible); run as root. The index database lives in a sandbox of the
// run, and the volume in a mount namespace of its own.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <FsInfo.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <Node.h>
#include <Query.h>
#include <TypeConstants.h>
#include <Volume.h>

#include "FloorWalk.h"
#include "IndexerBenchSupport.h"
#include "VolumeIndexLooper.h"

namespace {

const int kEntries = 100000;
const int kPerDirectory = 1000;

struct Volume {
	std::string base;
	std::string mountPoint;
	int32 device = -1;
	bool ready = false;

	Volume()
	{
		char dir[] = "/tmp/indexer-bench-XXXXXX";
		if (mkdtemp(dir) == NULL)
			return;
		base = dir;
		mountPoint = base + "/volume";
		mkdir(mountPoint.c_str(), 0755);
		std::string image = base + "/image.ext4";
		std::string make = "truncate -s 1G " + image + " && mkfs.ext4 -q -N 140000 " + image
			+ " && mount -o loop " + image + " " + mountPoint;
		if (system(make.c_str()) != 0
			&& mount("bench", mountPoint.c_str(), "tmpfs", 0, "size=512m") != 0)
			return;
		device = dev_for_path(mountPoint.c_str());
		for (int d = 0; d < kEntries / kPerDirectory; d++) {
			std::string sub = mountPoint + "/d" + std::to_string(d);
			mkdir(sub.c_str(), 0755);
			for (int f = 1; f < kPerDirectory; f++) {
				std::string path = sub + "/f" + std::to_string(f);
				int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
				close(fd);
				if (f % 100 == 0) {
					BNode node(path.c_str());
					node.WriteAttr("META:label", B_STRING_TYPE, 0, "Hot", 4);
				}
			}
		}
		fs_create_index(device, "META:label", B_STRING_TYPE, 0);
		ready = true;
	}
	~Volume()
	{
		umount2(mountPoint.c_str(), MNT_DETACH);
		std::string clean = "rm -rf " + base;
		if (system(clean.c_str()) != 0)
			fprintf(stderr, "could not remove %s\n", base.c_str());
	}
};

Volume& volume()
{
	static Volume v;
	return v;
}

class Sink : public BLooper {
public:
	void MessageReceived(BMessage* message) override
	{
		if (message->what != 'fnsh')
			return;
		std::lock_guard<std::mutex> lock(fLock);
		fDone = true;
		fChanged.notify_all();
	}
	void Wait()
	{
		std::unique_lock<std::mutex> lock(fLock);
		fChanged.wait(lock, [this] { return fDone; });
		fDone = false;
	}

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	bool fDone = false;
};

void BM_FloorWalkLabels(benchmark::State& state)
{
	if (!volume().ready) {
		state.SkipWithError("no volume (needs root)");
		return;
	}
	long entries = 0, labelled = 0;
	for (auto _ : state) {
		entries = labelled = 0;
		walk_labels(volume().mountPoint, &entries, &labelled);
	}
	state.counters["entries"] = static_cast<double>(entries);
	state.counters["labelled"] = static_cast<double>(labelled);
}
BENCHMARK(BM_FloorWalkLabels)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReindexPass(benchmark::State& state)
{
	if (!volume().ready) {
		state.SkipWithError("no volume (needs root)");
		return;
	}
	// The pass prints two lines per labelled file; they go nowhere here.
	fflush(stdout);
	int saved = dup(1);
	int null = open("/dev/null", O_WRONLY);
	dup2(null, 1);
	Sink* sink = new Sink();
	sink->Run();
	VolumeIndexLooper* looper = new VolumeIndexLooper(volume().device, BMessenger(NULL, sink));
	looper->Run();
	for (auto _ : state) {
		looper->PostMessage('strt');
		sink->Wait();
	}
	looper->Lock();
	looper->Quit();
	sink->Lock();
	sink->Quit();
	fflush(stdout);
	dup2(saved, 1);
	close(null);
	close(saved);
}
BENCHMARK(BM_ReindexPass)->Unit(benchmark::kMillisecond)->Iterations(5);

// The pass and the floor in turns, round by round, so the machine's load
// weighs on both alike; the ratio of the medians.
void BM_ReindexAgainstFloor(benchmark::State& state)
{
	if (!volume().ready) {
		state.SkipWithError("no volume (needs root)");
		return;
	}
	fflush(stdout);
	int saved = dup(1);
	int null = open("/dev/null", O_WRONLY);
	dup2(null, 1);
	Sink* sink = new Sink();
	sink->Run();
	VolumeIndexLooper* looper = new VolumeIndexLooper(volume().device, BMessenger(NULL, sink));
	looper->Run();
	std::vector<double> pass, floor;
	for (auto _ : state) {
		long entries = 0, labelled = 0;
		bigtime_t start = system_time();
		walk_labels(volume().mountPoint, &entries, &labelled);
		floor.push_back(static_cast<double>(system_time() - start) / 1000);
		start = system_time();
		looper->PostMessage('strt');
		sink->Wait();
		pass.push_back(static_cast<double>(system_time() - start) / 1000);
	}
	looper->Lock();
	looper->Quit();
	sink->Lock();
	sink->Quit();
	fflush(stdout);
	dup2(saved, 1);
	close(null);
	close(saved);
	double passMs = bench::percentile(pass, 0.5);
	double floorMs = bench::percentile(floor, 0.5);
	state.counters["pass_ms"] = passMs;
	state.counters["floor_ms"] = floorMs;
	state.counters["ratio"] = passMs / floorMs;
}
BENCHMARK(BM_ReindexAgainstFloor)->Unit(benchmark::kMillisecond)->Iterations(9);

// The pass broken into its steps, to show where its time goes: the query's
// walk alone, the walk with a node opened for every entry, and both with the
// label's attribute info asked for (the whole pass but for the 1% rewritten).
enum PassStep { kWalk, kOpenNodes, kAttrInfo };

void run_steps(benchmark::State& state, PassStep step)
{
	if (!volume().ready) {
		state.SkipWithError("no volume (needs root)");
		return;
	}
	BVolume target(volume().device);
	long entries = 0, labelled = 0;
	for (auto _ : state) {
		entries = labelled = 0;
		BQuery query;
		query.SetVolume(&target);
		query.SetPredicate("(name=*)");
		if (query.Fetch() != B_OK) {
			state.SkipWithError("Fetch failed");
			return;
		}
		entry_ref ref;
		while (query.GetNextRef(&ref) == B_OK) {
			entries++;
			if (step == kWalk)
				continue;
			BNode node;
			if (node.SetTo(&ref) != B_OK || step == kOpenNodes)
				continue;
			attr_info info;
			if (node.GetAttrInfo("META:label", &info) == B_OK)
				labelled++;
		}
	}
	state.counters["entries"] = static_cast<double>(entries);
	state.counters["labelled"] = static_cast<double>(labelled);
}

void BM_PassStepWalk(benchmark::State& state) { run_steps(state, kWalk); }
void BM_PassStepOpenNodes(benchmark::State& state) { run_steps(state, kOpenNodes); }
void BM_PassStepAttrInfo(benchmark::State& state) { run_steps(state, kAttrInfo); }
BENCHMARK(BM_PassStepWalk)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PassStepOpenNodes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PassStepAttrInfo)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
	std::string sandbox = bench::enter_sandbox();
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	bench::leave_sandbox(sandbox);
	return 0;
}

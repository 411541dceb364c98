// Query benchmarks on a tmpfs the benchmark mounts (root needed), holding a
// tree of 100,000 entries of which 1% carry META:label, under an index:
// counting labelled files through the index against walking the tree and
// reading each entry's attribute; "(name=*)" against `find -xdev`; the cost
// of WriteAttr with and without an index against raw setxattr; and the
// latency from WriteAttr in another process to B_QUERY_UPDATE here.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <AppDefs.h>
#include <FsInfo.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <Node.h>
#include <NodeMonitor.h>
#include <Query.h>
#include <TypeConstants.h>
#include <Volume.h>

#include "LabelFloors.h"
#include "QueryCount.h"

namespace {

constexpr int kEntries = 100000;
constexpr int kPerDirectory = 1000;

struct Tree {
	std::string root;
	int32 device = -1;
	bool ready = false;
};

Tree& tree()
{
	static Tree shared;
	return shared;
}

void make_file(const std::string& path)
{
	int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	if (fd >= 0)
		close(fd);
}

// Builds the tree once; 100 directories of 999 files each plus the
// directories themselves, every hundredth file labelled.
bool setup()
{
	Tree& t = tree();
	if (t.ready)
		return true;
	if (geteuid() != 0)
		return false;
	char scratch[] = "/tmp/huemark-querybench-XXXXXX";
	if (mkdtemp(scratch) == nullptr)
		return false;
	std::string base = scratch;
	// The index store lives in the user's data directory: keep it here.
	setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
	mkdir((base + "/data").c_str(), 0700);
	t.root = base + "/volume";
	mkdir(t.root.c_str(), 0755);
	if (mount("tmpfs", t.root.c_str(), "tmpfs", 0, "size=512m,nr_inodes=400000") != 0)
		return false;
	t.device = dev_for_path(t.root.c_str());
	if (fs_create_index(t.device, "META:label", B_STRING_TYPE, 0) != B_OK)
		return false;
	int made = 0;
	for (int d = 0; made < kEntries; d++) {
		std::string directory = t.root + "/d" + std::to_string(d);
		mkdir(directory.c_str(), 0755);
		made++;
		for (int f = 0; f < kPerDirectory - 1 && made < kEntries; f++, made++) {
			std::string path = directory + "/f" + std::to_string(f);
			make_file(path);
			if (made % 100 == 0) {
				BNode node(path.c_str());
				node.WriteAttr("META:label", B_STRING_TYPE, 0, "Hot", 4);
			}
		}
	}
	t.ready = true;
	return true;
}

void BM_CountLabelled_Index(benchmark::State& state)
{
	if (!setup()) {
		state.SkipWithError("needs root to mount a tmpfs");
		return;
	}
	int64 count = 0;
	for (auto _ : state)
		benchmark::DoNotOptimize(count = test::count_query(tree().device, "'META:label'='*'"));
	state.counters["found"] = static_cast<double>(count);
}

void BM_CountLabelled_WalkFloor(benchmark::State& state)
{
	if (!setup()) {
		state.SkipWithError("needs root to mount a tmpfs");
		return;
	}
	int64 count = 0;
	for (auto _ : state)
		benchmark::DoNotOptimize(count = bench::walk_and_read(tree().root));
	state.counters["found"] = static_cast<double>(count);
}

void BM_NameQuery(benchmark::State& state)
{
	if (!setup()) {
		state.SkipWithError("needs root to mount a tmpfs");
		return;
	}
	int64 count = 0;
	for (auto _ : state)
		benchmark::DoNotOptimize(count = test::count_query(tree().device, "(name=*)"));
	state.counters["found"] = static_cast<double>(count);
}

void BM_NameQuery_FindFloor(benchmark::State& state)
{
	if (!setup()) {
		state.SkipWithError("needs root to mount a tmpfs");
		return;
	}
	std::string command = "find '" + tree().root + "' -xdev > /dev/null";
	for (auto _ : state) {
		if (system(command.c_str()) != 0)
			state.SkipWithError("find failed");
	}
}

// Alternates two values so every write really changes the attribute.
void BM_WriteAttr(benchmark::State& state)
{
	if (!setup()) {
		state.SkipWithError("needs root to mount a tmpfs");
		return;
	}
	const char* attribute = state.range(0) != 0 ? "META:label" : "Other:note";
	std::string path = tree().root + "/write-target";
	make_file(path);
	BNode node(path.c_str());
	bool flip = false;
	for (auto _ : state) {
		flip = !flip;
		node.WriteAttr(attribute, B_STRING_TYPE, 0, flip ? "Hot" : "Cold", flip ? 4 : 5);
	}
	state.SetLabel(state.range(0) != 0 ? "indexed" : "not indexed");
}

void BM_WriteAttr_SetxattrFloor(benchmark::State& state)
{
	if (!setup()) {
		state.SkipWithError("needs root to mount a tmpfs");
		return;
	}
	std::string path = tree().root + "/write-target";
	make_file(path);
	bool flip = false;
	for (auto _ : state) {
		flip = !flip;
		setxattr(path.c_str(), "user.Other:note", flip ? "Hot" : "Cold", flip ? 4 : 5, 0);
	}
}

class Receiver : public BLooper {
public:
	void MessageReceived(BMessage* message) override
	{
		if (message->what == B_QUERY_UPDATE) {
			std::lock_guard<std::mutex> hold(lock);
			arrivals.push_back(system_time());
		}
	}
	std::mutex lock;
	std::vector<bigtime_t> arrivals;
};

// A forked writer (started before any thread exists here) labels and
// unlabels one file every 2 ms and passes the time of each WriteAttr
// through a pipe; CLOCK_MONOTONIC is shared by both processes.
void BM_LiveQueryLatency(benchmark::State& state)
{
	if (!setup()) {
		state.SkipWithError("needs root to mount a tmpfs");
		return;
	}
	constexpr int kChanges = 400;
	std::string path = tree().root + "/live-target";
	make_file(path);
	for (auto _ : state) {
		int go[2], times[2];
		if (pipe(go) != 0 || pipe(times) != 0) {
			state.SkipWithError("pipe");
			return;
		}
		pid_t child = fork();
		if (child == 0) {
			char byte;
			if (read(go[0], &byte, 1) != 1)
				_exit(1);
			BNode node(path.c_str());
			for (int i = 0; i < kChanges; i++) {
				bigtime_t start = system_time();
				if (i % 2 == 0)
					node.WriteAttr("META:label", B_STRING_TYPE, 0, "Hot", 4);
				else
					node.RemoveAttr("META:label");
				if (write(times[1], &start, sizeof(start)) != sizeof(start))
					_exit(1);
				snooze(2000);
			}
			_exit(0);
		}
		Receiver* receiver = new Receiver;
		receiver->Run();
		BVolume volume(tree().device);
		BQuery query;
		query.SetVolume(&volume);
		query.SetPredicate("'META:label'='*'");
		query.SetTarget(BMessenger(nullptr, receiver));
		query.Fetch();
		if (write(go[1], "g", 1) != 1)
			state.SkipWithError("pipe");
		std::vector<bigtime_t> starts;
		bigtime_t start;
		while (starts.size() < kChanges && read(times[0], &start, sizeof(start)) == sizeof(start))
			starts.push_back(start);
		waitpid(child, nullptr, 0);
		snooze(50000);
		query.Clear();
		std::vector<bigtime_t> latencies;
		{
			std::lock_guard<std::mutex> hold(receiver->lock);
			for (size_t i = 0; i < receiver->arrivals.size() && i < starts.size(); i++)
				latencies.push_back(receiver->arrivals[i] - starts[i]);
		}
		if (receiver->Lock())
			receiver->Quit();
		close(go[0]);
		close(go[1]);
		close(times[0]);
		close(times[1]);
		std::sort(latencies.begin(), latencies.end());
		if (latencies.empty()) {
			state.SkipWithError("no updates arrived");
			return;
		}
		state.counters["received"] = static_cast<double>(latencies.size());
		state.counters["median_us"] = static_cast<double>(latencies[latencies.size() / 2]);
		state.counters["p99_us"] = static_cast<double>(latencies[latencies.size() * 99 / 100]);
	}
}

}  // namespace

BENCHMARK(BM_CountLabelled_Index)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CountLabelled_WalkFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameQuery_FindFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteAttr)->Arg(0)->Arg(1);
BENCHMARK(BM_WriteAttr_SetxattrFloor);
BENCHMARK(BM_LiveQueryLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	// Built before any thread starts, so the latency writer can be forked.
	setup();
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	if (tree().ready)
		umount2(tree().root.c_str(), MNT_DETACH);
	return 0;
}

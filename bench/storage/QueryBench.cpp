// Queries on a volume of 100,000 entries of which 1% carry a label:
// - counting the labelled files through the index against walking the tree
//   and reading each entry's attribute (the way without an index);
// - "(name=*)" against `find -xdev` on the same tree;
// - the cost the index adds to WriteAttr, against raw setxattr and against
//   WriteAttr of an attribute without an index;
// - live-query latency from WriteAttr in one process to B_QUERY_UPDATE in
//   another (median and 99th percentile).
// The volume is an ext4 image mounted through a loop device, so the walks
// see only the tree (this needs root). Index databases go to a private
// XDG_DATA_HOME. Ratios against the baselines are printed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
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

#include <EntryRef.h>
#include <Errors.h>
#include <FsInfo.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <Node.h>
#include <NodeMonitor.h>
#include <AppDefs.h>
#include <Query.h>
#include <TypeConstants.h>
#include <Volume.h>

namespace {

constexpr int kTopDirectories = 10;
constexpr int kSubDirectories = 10;
constexpr int kFilesPerDirectory = 999;  // 10 + 100 + 99,900 = 100,010 entries
constexpr int kLabelEvery = 100;
constexpr const char* kLabel = "META:label";

bool run(const std::string& command)
{
	int status = system(command.c_str());
	return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The ext4 volume with the tree, made once per process.
struct Volume {
	std::string base;
	std::string mountPoint;
	std::string tree;
	std::string scratch;  // files for the write benchmarks
	int32 device = -1;
	int64 entries = 0;
	int64 labelled = 0;
	bool ready = false;
	std::string error;

	~Volume()
	{
		if (!mountPoint.empty())
			umount2(mountPoint.c_str(), MNT_DETACH);
		if (!base.empty())
			run("rm -rf " + base);
	}

	bool Make()
	{
		if (geteuid() != 0) {
			error = "needs root to mount the ext4 image";
			return false;
		}
		char pattern[] = "/tmp/querybench-XXXXXX";
		if (mkdtemp(pattern) == nullptr) {
			error = "mkdtemp failed";
			return false;
		}
		base = pattern;
		std::string image = base + "/volume.img";
		std::string point = base + "/volume";
		mkdir(point.c_str(), 0755);
		if (!run("truncate -s 512M " + image + " && mkfs.ext4 -q -F -N 160000 " + image
				+ " >/dev/null 2>&1 && mount -o loop " + image + " " + point)) {
			error = "could not make or mount the ext4 image";
			return false;
		}
		mountPoint = point;
		struct stat root;
		stat(point.c_str(), &root);
		device = device_id_from_linux(root.st_dev);
		status_t status = fs_create_index(device, kLabel, B_STRING_TYPE, 0);
		if (status != B_OK) {
			error = std::string("fs_create_index: ") + strerror(status);
			return false;
		}
		tree = point + "/tree";
		scratch = point + "/scratch";
		mkdir(tree.c_str(), 0755);
		mkdir(scratch.c_str(), 0755);
		entries = 2;  // tree and scratch
		int64 file = 0;
		for (int top = 0; top < kTopDirectories; top++) {
			std::string topPath = tree + "/d" + std::to_string(top);
			mkdir(topPath.c_str(), 0755);
			entries++;
			for (int sub = 0; sub < kSubDirectories; sub++) {
				std::string subPath = topPath + "/s" + std::to_string(sub);
				mkdir(subPath.c_str(), 0755);
				entries++;
				for (int i = 0; i < kFilesPerDirectory; i++, file++) {
					std::string path = subPath + "/file" + std::to_string(i);
					int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
					if (fd < 0) {
						error = "could not create " + path;
						return false;
					}
					close(fd);
					entries++;
					if (file % kLabelEvery == 0) {
						BNode node(path.c_str());
						if (node.WriteAttr(kLabel, B_STRING_TYPE, 0, "red", 4) != 4) {
							error = "WriteAttr failed on " + path;
							return false;
						}
						labelled++;
					}
				}
			}
		}
		// lost+found is part of the volume too.
		entries++;
		ready = true;
		return true;
	}
};

Volume& volume()
{
	static Volume instance;
	static bool made = instance.Make();
	(void)made;
	return instance;
}

bool skip_unless_ready(benchmark::State& state)
{
	if (!volume().ready) {
		state.SkipWithError(volume().error.c_str());
		return true;
	}
	return false;
}

int64 count_query(const char* predicate)
{
	BVolume target(volume().device);
	BQuery query;
	query.SetVolume(&target);
	query.SetPredicate(predicate);
	if (query.Fetch() != B_OK)
		return -1;
	int64 count = 0;
	entry_ref ref;
	while (query.GetNextRef(&ref) == B_OK)
		count++;
	return count;
}

// What a program without an index does: visit every entry of the tree and
// ask each for the attribute.
int64 walk_and_read(const std::string& directory)
{
	DIR* listing = opendir(directory.c_str());
	if (listing == nullptr)
		return 0;
	int64 count = 0;
	char value[256];
	while (struct dirent* item = readdir(listing)) {
		if (strcmp(item->d_name, ".") == 0 || strcmp(item->d_name, "..") == 0)
			continue;
		std::string path = directory + "/" + item->d_name;
		if (lgetxattr(path.c_str(), "user.META:label", value, sizeof(value)) >= 0)
			count++;
		if (item->d_type == DT_DIR)
			count += walk_and_read(path);
	}
	closedir(listing);
	return count;
}

void BM_CountLabelledByIndex(benchmark::State& state)
{
	if (skip_unless_ready(state))
		return;
	int64 count = 0;
	for (auto _ : state)
		count = count_query("'META:label'='*'");
	if (count != volume().labelled)
		state.SkipWithError("the index query counted the wrong number of files");
	state.counters["files"] = static_cast<double>(count);
}
BENCHMARK(BM_CountLabelledByIndex)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_CountLabelledByWalkingAndReading(benchmark::State& state)
{
	if (skip_unless_ready(state))
		return;
	int64 count = 0;
	for (auto _ : state)
		count = walk_and_read(volume().mountPoint);
	if (count != volume().labelled)
		state.SkipWithError("the walk counted the wrong number of files");
	state.counters["files"] = static_cast<double>(count);
}
BENCHMARK(BM_CountLabelledByWalkingAndReading)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_NameQueryWalk(benchmark::State& state)
{
	if (skip_unless_ready(state))
		return;
	int64 count = 0;
	for (auto _ : state)
		count = count_query("(name=*)");
	if (count != volume().entries)
		state.SkipWithError("the name query counted the wrong number of entries");
	state.counters["entries"] = static_cast<double>(count);
}
BENCHMARK(BM_NameQueryWalk)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FindXdev(benchmark::State& state)
{
	if (skip_unless_ready(state))
		return;
	std::string command = "find " + volume().mountPoint + " -xdev > /dev/null";
	for (auto _ : state) {
		if (!run(command))
			state.SkipWithError("find failed");
	}
}
BENCHMARK(BM_FindXdev)->Unit(benchmark::kMillisecond)->Iterations(5);

// The write benchmarks cycle over a set of files so that every write
// replaces a value, as relabelling does.
std::vector<std::string> scratch_files()
{
	static std::vector<std::string> files;
	if (files.empty()) {
		for (int i = 0; i < 1000; i++) {
			std::string path = volume().scratch + "/f" + std::to_string(i);
			int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
			if (fd >= 0)
				close(fd);
			files.push_back(path);
		}
	}
	return files;
}

void BM_RawSetxattr(benchmark::State& state)
{
	if (skip_unless_ready(state))
		return;
	std::vector<std::string> files = scratch_files();
	size_t i = 0;
	for (auto _ : state) {
		const std::string& path = files[i++ % files.size()];
		if (lsetxattr(path.c_str(), "user.bench:plain", "blue", 5, 0) != 0)
			state.SkipWithError("setxattr failed");
	}
}
BENCHMARK(BM_RawSetxattr);

void BM_WriteAttrWithoutIndex(benchmark::State& state)
{
	if (skip_unless_ready(state))
		return;
	std::vector<std::string> files = scratch_files();
	std::vector<BNode> nodes(files.size());
	for (size_t n = 0; n < files.size(); n++)
		nodes[n].SetTo(files[n].c_str());
	size_t i = 0;
	for (auto _ : state) {
		if (nodes[i++ % nodes.size()].WriteAttr("bench:plain", B_STRING_TYPE, 0, "blue", 5) != 5)
			state.SkipWithError("WriteAttr failed");
	}
}
BENCHMARK(BM_WriteAttrWithoutIndex);

void BM_WriteAttrIndexed(benchmark::State& state)
{
	if (skip_unless_ready(state))
		return;
	std::vector<std::string> files = scratch_files();
	std::vector<BNode> nodes(files.size());
	for (size_t n = 0; n < files.size(); n++)
		nodes[n].SetTo(files[n].c_str());
	size_t i = 0;
	const char* values[] = {"red", "tan"};
	for (auto _ : state) {
		size_t n = i++;
		if (nodes[n % nodes.size()].WriteAttr(kLabel, B_STRING_TYPE, 0,
				values[(n / nodes.size()) % 2], 4) < 0)
			state.SkipWithError("WriteAttr failed");
	}
}
BENCHMARK(BM_WriteAttrIndexed)->Iterations(4000);

// Collects the live-query reports with the time each arrived.
class UpdateLooper : public BLooper {
public:
	UpdateLooper() : BLooper("live query bench", B_NORMAL_PRIORITY, 1000) {}

	void MessageReceived(BMessage* message) override
	{
		bigtime_t now = system_time();
		if (message->what != B_QUERY_UPDATE)
			return;
		int32 opcode = 0;
		const char* name = nullptr;
		message->FindInt32("opcode", &opcode);
		message->FindString("name", &name);
		std::lock_guard<std::mutex> hold(lock);
		arrivals[std::string(name != nullptr ? name : "") + (opcode == B_ENTRY_CREATED ? "+" : "-")]
			= now;
		changed.notify_all();
	}

	std::mutex lock;
	std::condition_variable changed;
	std::map<std::string, bigtime_t> arrivals;
};

constexpr int kLiveFiles = 300;

// The child: labels and unlabels files one at a time, a few milliseconds
// apart so that no report waits behind another, and writes when each
// WriteAttr or RemoveAttr started.
int live_writer(const char* directory, const char* results)
{
	std::string out;
	for (int i = 0; i < kLiveFiles; i++) {
		std::string name = "live" + std::to_string(i);
		std::string path = std::string(directory) + "/" + name;
		BNode node(path.c_str());
		bigtime_t start = system_time();
		if (node.WriteAttr(kLabel, B_STRING_TYPE, 0, "red", 4) != 4)
			return 1;
		out += name + "+ " + std::to_string(start) + "\n";
		snooze(3000);
		start = system_time();
		if (node.RemoveAttr(kLabel) != B_OK)
			return 1;
		out += name + "- " + std::to_string(start) + "\n";
		snooze(3000);
	}
	FILE* file = fopen(results, "w");
	if (file == nullptr)
		return 1;
	fputs(out.c_str(), file);
	fclose(file);
	return 0;
}

void BM_LiveQueryLatencyAcrossProcesses(benchmark::State& state)
{
	if (skip_unless_ready(state))
		return;
	std::string directory = volume().scratch + "/live";
	mkdir(directory.c_str(), 0755);
	for (int i = 0; i < kLiveFiles; i++) {
		std::string path = directory + "/live" + std::to_string(i);
		int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
		if (fd >= 0)
			close(fd);
	}
	std::string results = volume().base + "/live-results";
	std::vector<double> latencies;
	int64 lost = 0;
	for (auto _ : state) {
		UpdateLooper* looper = new UpdateLooper;
		looper->Run();
		BVolume target(volume().device);
		BQuery query;
		query.SetVolume(&target);
		query.SetPredicate("'META:label'='*'");
		query.SetTarget(BMessenger(looper));
		if (query.Fetch() != B_OK) {
			state.SkipWithError("live Fetch failed");
			break;
		}
		entry_ref ref;
		while (query.GetNextRef(&ref) == B_OK) {
		}
		pid_t child = fork();
		if (child == 0) {
			execl("/proc/self/exe", "QueryBench", "--live-writer", directory.c_str(),
				results.c_str(), static_cast<char*>(nullptr));
			_exit(127);
		}
		int status = 0;
		waitpid(child, &status, 0);
		if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
			state.SkipWithError("the writer child failed");
			break;
		}
		{
			// Reports of the last changes may still be on their way.
			std::unique_lock<std::mutex> hold(looper->lock);
			looper->changed.wait_for(hold, std::chrono::seconds(2), [&]() {
				return looper->arrivals.size() >= static_cast<size_t>(2 * kLiveFiles);
			});
		}
		FILE* file = fopen(results.c_str(), "r");
		char key[64];
		long long start;
		std::lock_guard<std::mutex> hold(looper->lock);
		while (file != nullptr && fscanf(file, "%63s %lld", key, &start) == 2) {
			auto found = looper->arrivals.find(key);
			if (found == looper->arrivals.end())
				lost++;
			else
				latencies.push_back(static_cast<double>(found->second - start));
		}
		if (file != nullptr)
			fclose(file);
		query.Clear();
		if (looper->Lock())
			looper->Quit();
	}
	std::sort(latencies.begin(), latencies.end());
	if (!latencies.empty()) {
		state.counters["median_us"] = latencies[latencies.size() / 2];
		state.counters["p99_us"] = latencies[std::min(latencies.size() - 1,
			static_cast<size_t>(static_cast<double>(latencies.size()) * 0.99))];
		state.counters["max_us"] = latencies.back();
	}
	state.counters["reports"] = static_cast<double>(latencies.size());
	state.counters["missing"] = static_cast<double>(lost);
}
BENCHMARK(BM_LiveQueryLatencyAcrossProcesses)->Iterations(1)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration so the ratios can be printed
// after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
	void ReportRuns(const std::vector<Run>& runs) override
	{
		for (const Run& run : runs) {
			if (!run.error_occurred)
				times[run.benchmark_name()] = run.GetAdjustedRealTime()
					* benchmark::GetTimeUnitMultiplier(run.time_unit);
		}
		ConsoleReporter::ReportRuns(runs);
	}

	void PrintRatio(const char* what, const char* measured, const char* baseline)
	{
		auto a = times.find(measured);
		auto b = times.find(baseline);
		if (a == times.end() || b == times.end() || a->second <= 0)
			return;
		printf("%-58s %10.2fx\n", what, b->second / a->second);
	}

	std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv)
{
	if (argc == 4 && strcmp(argv[1], "--live-writer") == 0)
		return live_writer(argv[2], argv[3]);

	// Never the user's own index databases.
	char home[] = "/tmp/querybench-home-XXXXXX";
	if (mkdtemp(home) == nullptr)
		return 1;
	setenv("HOME", home, 1);
	setenv("XDG_DATA_HOME", (std::string(home) + "/data").c_str(), 1);
	setenv("XDG_CONFIG_HOME", (std::string(home) + "/config").c_str(), 1);

	benchmark::Initialize(&argc, argv);
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	printf("\nRatios (baseline time / measured time; above 1 means faster than the baseline):\n");
	reporter.PrintRatio("count labelled: index vs walking and reading attributes",
		"BM_CountLabelledByIndex", "BM_CountLabelledByWalkingAndReading");
	reporter.PrintRatio("(name=*) walk vs find -xdev", "BM_NameQueryWalk", "BM_FindXdev");
	reporter.PrintRatio("WriteAttr without index vs raw setxattr", "BM_WriteAttrWithoutIndex",
		"BM_RawSetxattr");
	reporter.PrintRatio("WriteAttr of an indexed attribute vs raw setxattr",
		"BM_WriteAttrIndexed", "BM_RawSetxattr");
	benchmark::Shutdown();
	run(std::string("rm -rf ") + home);
	return 0;
}

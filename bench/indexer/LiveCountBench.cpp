// Live count latency: a label written by another process, through the
// platform, to the indexer window's row showing the new count, against the
// platform's own live-query latency (the same write to a BQuery's report
// arriving at a looper) measured in the same run. The writer is this
// executable started again as `bench_LiveCountBench --label-writer`; it
// stamps the moment just before each write. The window's new text is seen
// through the "[+] <device>" line it prints right after setting the text,
// read from a pipe standing in for standard output. Median and p99 per
// benchmark, in microseconds; the Time column is the mean. One tmpfs volume
// in a private mount namespace; run as root, on the offscreen display.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <AppDefs.h>
#include <DisplayTesting.h>
#include <FsInfo.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <Node.h>
#include <NodeMonitor.h>
#include <Query.h>
#include <TypeConstants.h>
#include <Volume.h>

#include "IndexerBenchSupport.h"
#include "VolumeIndexWindow.h"

namespace {

const int kSamples = 200;
const bigtime_t kTimeout = 5000000;

std::string gSandbox;

// --- the writer process -------------------------------------------------

// Reads one path a line; labels that file and answers with the time taken
// just before the write, or -1 when it failed.
int run_writer()
{
	char line[4096];
	while (fgets(line, sizeof(line), stdin) != NULL) {
		line[strcspn(line, "\n")] = '\0';
		BNode node(line);
		bigtime_t before = system_time();
		if (node.WriteAttr("META:label", B_STRING_TYPE, 0, "Hot", 4) != 4)
			before = -1;
		if (write(1, &before, sizeof(before)) != sizeof(before))
			return 1;
	}
	return 0;
}

class Writer {
public:
	Writer()
	{
		int toChild[2], fromChild[2];
		if (pipe(toChild) != 0 || pipe(fromChild) != 0)
			return;
		fChild = fork();
		if (fChild == 0) {
			dup2(toChild[0], 0);
			dup2(fromChild[1], 1);
			close(toChild[1]);
			close(fromChild[0]);
			execl("/proc/self/exe", "bench_LiveCountBench", "--label-writer", (char*)NULL);
			_exit(127);
		}
		close(toChild[0]);
		close(fromChild[1]);
		fTo = toChild[1];
		fFrom = fromChild[0];
	}
	~Writer()
	{
		if (fTo >= 0)
			close(fTo);
		if (fFrom >= 0)
			close(fFrom);
		if (fChild > 0)
			waitpid(fChild, NULL, 0);
	}

	// Has the other process label `path`; the time just before its write,
	// or -1.
	bigtime_t Label(const std::string& path)
	{
		std::string line = path + "\n";
		if (fChild <= 0 || write(fTo, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
			return -1;
		pollfd waiting = {fFrom, POLLIN, 0};
		if (poll(&waiting, 1, static_cast<int>(kTimeout / 1000)) != 1)
			return -1;
		bigtime_t before;
		if (read(fFrom, &before, sizeof(before)) != sizeof(before))
			return -1;
		return before;
	}

private:
	pid_t fChild = -1;
	int fTo = -1;
	int fFrom = -1;
};

// --- arrival times ------------------------------------------------------

// Moments at which a report arrived, oldest first.
class Arrivals {
public:
	void Add(bigtime_t when)
	{
		std::lock_guard<std::mutex> hold(fLock);
		fTimes.push_back(when);
		fChanged.notify_all();
	}
	// The oldest arrival not taken yet, or -1 after the timeout.
	bigtime_t Take()
	{
		std::unique_lock<std::mutex> hold(fLock);
		if (!fChanged.wait_for(hold, std::chrono::microseconds(kTimeout),
				[this] { return !fTimes.empty(); }))
			return -1;
		bigtime_t when = fTimes.front();
		fTimes.pop_front();
		return when;
	}
	void Clear()
	{
		std::lock_guard<std::mutex> hold(fLock);
		fTimes.clear();
	}

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	std::deque<bigtime_t> fTimes;
};

class ReportSink : public BLooper {
public:
	explicit ReportSink(Arrivals* arrivals) : fArrivals(arrivals) {}
	void MessageReceived(BMessage* message) override
	{
		int32 opcode;
		if (message->what == B_QUERY_UPDATE && message->FindInt32("opcode", &opcode) == B_OK
			&& opcode == B_ENTRY_CREATED)
			fArrivals->Add(system_time());
	}

private:
	Arrivals* fArrivals;
};

// Standard output goes to a pipe while the object lives; a thread reads it
// and notes the moment of every "[+] <device>" line.
class StdoutWatch {
public:
	StdoutWatch(int32 device, Arrivals* arrivals)
		: fNeedle("[+] " + std::to_string(device) + "\n"), fArrivals(arrivals)
	{
		int ends[2];
		if (pipe(ends) != 0)
			return;
		fflush(stdout);
		fSaved = dup(1);
		dup2(ends[1], 1);
		close(ends[1]);
		fRead = ends[0];
		fReader = std::thread([this] { Read(); });
	}
	~StdoutWatch()
	{
		fflush(stdout);
		if (fSaved >= 0) {
			// Restoring fd 1 closes the pipe's last write end; the reader
			// then sees its end.
			dup2(fSaved, 1);
			close(fSaved);
		}
		if (fReader.joinable())
			fReader.join();
		if (fRead >= 0)
			close(fRead);
	}

private:
	void Read()
	{
		std::string pending;
		char buffer[4096];
		ssize_t got;
		while ((got = read(fRead, buffer, sizeof(buffer))) > 0) {
			bigtime_t when = system_time();
			pending.append(buffer, static_cast<size_t>(got));
			size_t line;
			while ((line = pending.find('\n')) != std::string::npos) {
				if (pending.compare(0, line + 1, fNeedle) == 0)
					fArrivals->Add(when);
				pending.erase(0, line + 1);
			}
		}
	}

	std::string fNeedle;
	Arrivals* fArrivals;
	int fSaved = -1;
	int fRead = -1;
	std::thread fReader;
};

// --- the volume and the two measurements ----------------------------------

struct Volume {
	std::unique_ptr<bench::TmpfsVolume> tmpfs;
	bool ready = false;

	Volume()
	{
		if (geteuid() != 0)
			return;
		tmpfs = std::make_unique<bench::TmpfsVolume>(gSandbox, "volume");
		ready = tmpfs->mounted()
			&& fs_create_index(tmpfs->device(), "META:label", B_STRING_TYPE, 0) == B_OK;
	}
	// Unlabelled files for one benchmark, made before its clock runs.
	std::vector<std::string> Files(const char* prefix)
	{
		std::vector<std::string> files;
		for (int i = 0; i < kSamples; i++) {
			files.push_back(tmpfs->path() + "/" + prefix + std::to_string(i));
			close(open(files.back().c_str(), O_WRONLY | O_CREAT, 0644));
		}
		return files;
	}
};

Volume& volume()
{
	static Volume v;
	return v;
}

// Labels each file in the writer process and times its arrival.
void measure(benchmark::State& state, const std::vector<std::string>& files, Arrivals* arrivals)
{
	Writer writer;
	std::vector<double> latencies;
	size_t next = 0;
	for (auto _ : state) {
		bigtime_t before = writer.Label(files[next++ % files.size()]);
		bigtime_t arrived = before < 0 ? -1 : arrivals->Take();
		if (arrived < 0) {
			state.SkipWithError("a write or its report was lost");
			return;
		}
		double latency = static_cast<double>(arrived - before);
		latencies.push_back(latency);
		state.SetIterationTime(latency / 1e6);
	}
	state.counters["median_us"] = bench::percentile(latencies, 0.5);
	state.counters["p99_us"] = bench::percentile(latencies, 0.99);
}

void BM_LiveCountWindow(benchmark::State& state)
{
	if (!volume().ready) {
		state.SkipWithError("no volume (needs root)");
		return;
	}
	std::vector<std::string> files = volume().Files("w");
	Arrivals arrivals;
	VolumeIndexWindow* window = NULL;
	{
		StdoutWatch watch(volume().tmpfs->device(), &arrivals);
		window = new VolumeIndexWindow();
		window->Show();
		if (platform::testing::find_window("Volumes", kTimeout) == NULL) {
			state.SkipWithError("the window did not show");
		} else {
			arrivals.Clear();
			measure(state, files, &arrivals);
		}
		window->Lock();
		window->Quit();
		platform::testing::wait_window_closed("Volumes", kTimeout);
	}
}
BENCHMARK(BM_LiveCountWindow)->Unit(benchmark::kMicrosecond)->UseManualTime()
	->Iterations(kSamples);

void BM_LiveQueryPlatform(benchmark::State& state)
{
	if (!volume().ready) {
		state.SkipWithError("no volume (needs root)");
		return;
	}
	std::vector<std::string> files = volume().Files("q");
	Arrivals arrivals;
	ReportSink* sink = new ReportSink(&arrivals);
	sink->Run();
	{
		BVolume target(volume().tmpfs->device());
		BQuery query;
		query.SetVolume(&target);
		query.SetPredicate("'META:label'='*'");
		query.SetTarget(BMessenger(NULL, sink));
		if (query.Fetch() != B_OK)
			state.SkipWithError("the live query did not start");
		else
			measure(state, files, &arrivals);
	}
	sink->Lock();
	sink->Quit();
}
BENCHMARK(BM_LiveQueryPlatform)->Unit(benchmark::kMicrosecond)->UseManualTime()
	->Iterations(kSamples);

}  // namespace

int main(int argc, char** argv)
{
	// The writer shares the parent's sandbox and index databases.
	if (argc == 2 && strcmp(argv[1], "--label-writer") == 0)
		return run_writer();
	// Line by line, so the window's "[+]" lines reach the pipe at once.
	setvbuf(stdout, NULL, _IOLBF, 0);
	signal(SIGPIPE, SIG_IGN);
	gSandbox = bench::enter_sandbox();
	platform::testing::use_offscreen_display();
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	volume().tmpfs.reset();
	bench::leave_sandbox(gSandbox);
	return 0;
}

// How soon mount and unmount notices arrive: BVolumeRoster::StartWatching
// posting to a looper, against the floor of a bare thread woken by poll()
// on /proc/self/mountinfo for the same mounts. Each round mounts a tmpfs,
// waits for the notice, unmounts it and waits again (root needed).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <AppDefs.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <NodeMonitor.h>
#include <OS.h>
#include <VolumeRoster.h>

namespace {

// Times two ways of learning about mounts with the same loop of mount, wait, unmount, wait. In
// one, the roster posts messages to a looper, whose thread stamps them under a lock and signals
// the waiting benchmark thread; in the other, a plain thread stamps its own wakes in atomics that
// the benchmark thread spins on. Both subtract a start time taken just before the system call, so
// a sample includes the call itself. The samples end up in local vectors, which are summarised as
// counters after teardown.
constexpr int kRounds = 100;

// Arrival times of the notices, by opcode.
class NoticeLooper : public BLooper {
public:
	NoticeLooper() : BLooper("mount notices") {}

	void MessageReceived(BMessage* message) override
	{
		int32 opcode = 0;
		if (message->what != B_NODE_MONITOR || message->FindInt32("opcode", &opcode) != B_OK)
			return;
		std::lock_guard<std::mutex> hold(lock);
		// The stamp is taken when the looper thread handles the message, so time spent in its
		// queue counts towards the latency.
		if (opcode == B_DEVICE_MOUNTED)
			mounted.push_back(system_time());
		else if (opcode == B_DEVICE_UNMOUNTED)
			unmounted.push_back(system_time());
		changed.notify_all();
	}

	// Guards both vectors; the benchmark thread waits on the condition with it.
	std::mutex lock;
	std::condition_variable changed;
	std::vector<bigtime_t> mounted;
	std::vector<bigtime_t> unmounted;
};

// Sorts its own copy, leaving the caller's samples in order. With 100 values, 0.5 picks index 50
// and 0.99 picks index 99, the largest; the clamp keeps a fraction of 1 inside the vector.
double percentile(std::vector<double> values, double fraction)
{
	if (values.empty())
		return 0;
	std::sort(values.begin(), values.end());
	size_t at = std::min(values.size() - 1,
		static_cast<size_t>(fraction * static_cast<double>(values.size())));
	return values[at];
}

void report(benchmark::State& state, const std::vector<double>& mounts,
	const std::vector<double>& unmounts)
{
	state.counters["mount_median_us"] = percentile(mounts, 0.5);
	state.counters["mount_p99_us"] = percentile(mounts, 0.99);
	state.counters["unmount_median_us"] = percentile(unmounts, 0.5);
	state.counters["unmount_p99_us"] = percentile(unmounts, 0.99);
}

std::string scratch_point()
{
	char pattern[] = "/tmp/rosterbench-XXXXXX";
	if (mkdtemp(pattern) == nullptr)
		return std::string();
	return pattern;
}

void BM_RosterNoticeLatency(benchmark::State& state)
{
	if (geteuid() != 0) {
		state.SkipWithError("needs root to mount a tmpfs");
		return;
	}
	std::string point = scratch_point();
	// On the heap because Quit() deletes a running looper.
	NoticeLooper* looper = new NoticeLooper;
	looper->Run();
	BVolumeRoster roster;
	if (roster.StartWatching(BMessenger(looper)) != B_OK) {
		state.SkipWithError("StartWatching failed");
		return;
	}
	std::vector<double> mounts, unmounts;
	for (auto _ : state) {
		for (int round = 0; round < kRounds; round++) {
			bigtime_t start = system_time();
			if (mount("tmpfs", point.c_str(), "tmpfs", 0, "size=64k") != 0) {
				state.SkipWithError("mount failed");
				break;
			}
			{
				std::unique_lock<std::mutex> hold(looper->lock);
				// The looper's vectors are never cleared, so the wait is for a running total: with
				// two samples taken, it needs a third notice. A notice that came before this wait
				// already satisfies the predicate and is not lost.
				size_t want = mounts.size() + 1;
				if (!looper->changed.wait_for(hold, std::chrono::seconds(5),
						[&]() { return looper->mounted.size() >= want; })) {
					state.SkipWithError("no mount notice");
					break;
				}
				mounts.push_back(static_cast<double>(looper->mounted.back() - start));
			}
			start = system_time();
			umount2(point.c_str(), 0);
			std::unique_lock<std::mutex> hold(looper->lock);
			size_t want = unmounts.size() + 1;
			if (!looper->changed.wait_for(hold, std::chrono::seconds(5),
					[&]() { return looper->unmounted.size() >= want; })) {
				state.SkipWithError("no unmount notice");
				break;
			}
			unmounts.push_back(static_cast<double>(looper->unmounted.back() - start));
		}
	}
	// Watching stops before the looper it posts to is deleted, and Quit() needs the looper locked.
	roster.StopWatching();
	if (looper->Lock())
		looper->Quit();
	rmdir(point.c_str());
	report(state, mounts, unmounts);
}
BENCHMARK(BM_RosterNoticeLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

// The floor: a thread that does nothing but sleep in poll() on mountinfo
// and note the time it woke.
void BM_MountinfoPollFloor(benchmark::State& state)
{
	if (geteuid() != 0) {
		state.SkipWithError("needs root to mount a tmpfs");
		return;
	}
	std::string point = scratch_point();
	int fd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
	char buffer[65536];
	while (read(fd, buffer, sizeof(buffer)) > 0) {
	}
	std::atomic<bigtime_t> woke{0};
	std::atomic<int> wakes{0};
	std::atomic<bool> stop{false};
	std::thread watcher([&]() {
		while (!stop) {
			// Only POLLPRI is asked for, as mountinfo signals a changed mount table that way while
			// it is readable at all times.
			struct pollfd watched = {fd, POLLPRI, 0};
			// The 100 ms timeout lets the loop notice the stop flag when no mount changes.
			if (poll(&watched, 1, 100) > 0) {
				woke = system_time();
				lseek(fd, 0, SEEK_SET);
				while (read(fd, buffer, sizeof(buffer)) > 0) {
				}
				// Raised after the time is stored, so whoever sees the new count also sees its
				// time.
				wakes++;
			}
		}
	});
	std::vector<double> mounts, unmounts;
	auto wait_wake = [&](int want, bigtime_t start, std::vector<double>* into) {
		bigtime_t deadline = system_time() + 5000000;
		while (wakes < want && system_time() < deadline)
			std::this_thread::yield();
		into->push_back(static_cast<double>(woke - start));
	};
	for (auto _ : state) {
		for (int round = 0; round < kRounds; round++) {
			// Read before the mount, so a wake that beats the call to wait_wake still counts: from
			// 6, it waits for 7.
			int before = wakes;
			bigtime_t start = system_time();
			mount("tmpfs", point.c_str(), "tmpfs", 0, "size=64k");
			wait_wake(before + 1, start, &mounts);
			before = wakes;
			start = system_time();
			umount2(point.c_str(), 0);
			wait_wake(before + 1, start, &unmounts);
		}
	}
	stop = true;
	// The watcher uses the descriptor, buffer and atomics by reference, so it must end before they
	// go.
	watcher.join();
	close(fd);
	rmdir(point.c_str());
	report(state, mounts, unmounts);
}
BENCHMARK(BM_MountinfoPollFloor)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

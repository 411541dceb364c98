// PostMessage to handler: round-trip latency and one-way throughput of a
// BLooper, against a plain mutex + condition variable queue handing the same
// work to a thread (the floor any looper pays for a thread hand-off).
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <Looper.h>
#include <Message.h>

namespace {

// A reply channel both variants use, so only the forward path differs.
struct Reply {
	std::mutex mutex;
	std::condition_variable changed;
	int64 count = 0;

	void Add()
	{
		std::lock_guard<std::mutex> lock(mutex);
		count++;
		changed.notify_one();
	}
	void WaitFor(int64 target)
	{
		std::unique_lock<std::mutex> lock(mutex);
		changed.wait(lock, [&] { return count >= target; });
	}
};

class EchoLooper : public BLooper {
public:
	explicit EchoLooper(Reply* reply) : BLooper("bench", B_NORMAL_PRIORITY, 1000), fReply(reply) {}
	void MessageReceived(BMessage* message) override { fReply->Add(); }

private:
	Reply* fReply;
};

struct Item {
	uint32 what;
	int32 value;
};

// The baseline: a deque under a mutex, a condition variable, one thread.
class PlainQueue {
public:
	explicit PlainQueue(Reply* reply) : fReply(reply), fThread([this] { Loop(); }) {}
	~PlainQueue()
	{
		{
			std::lock_guard<std::mutex> lock(fMutex);
			fStop = true;
		}
		fChanged.notify_one();
		fThread.join();
	}
	void Post(const Item& item)
	{
		{
			std::lock_guard<std::mutex> lock(fMutex);
			fItems.push_back(new Item(item));
		}
		fChanged.notify_one();
	}

private:
	void Loop()
	{
		std::unique_lock<std::mutex> lock(fMutex);
		for (;;) {
			fChanged.wait(lock, [&] { return fStop || !fItems.empty(); });
			if (fItems.empty())
				return;
			Item* item = fItems.front();
			fItems.pop_front();
			lock.unlock();
			delete item;
			fReply->Add();
			lock.lock();
		}
	}

	Reply* fReply;
	std::mutex fMutex;
	std::condition_variable fChanged;
	std::deque<Item*> fItems;
	bool fStop = false;
	std::thread fThread;
};

void BM_LooperRoundTrip(benchmark::State& state)
{
	Reply reply;
	auto* looper = new EchoLooper(&reply);
	looper->Run();
	BMessage message('ping');
	message.AddInt32("value", 7);
	int64 sent = 0;
	for (auto _ : state) {
		looper->PostMessage(&message);
		reply.WaitFor(++sent);
	}
	looper->Lock();
	looper->Quit();
}
BENCHMARK(BM_LooperRoundTrip)->UseRealTime();

void BM_PlainQueueRoundTrip(benchmark::State& state)
{
	Reply reply;
	PlainQueue queue(&reply);
	int64 sent = 0;
	for (auto _ : state) {
		queue.Post({'ping', 7});
		reply.WaitFor(++sent);
	}
}
BENCHMARK(BM_PlainQueueRoundTrip)->UseRealTime();

constexpr int kBatch = 500;

void BM_LooperThroughput(benchmark::State& state)
{
	Reply reply;
	auto* looper = new EchoLooper(&reply);
	looper->Run();
	BMessage message('data');
	message.AddInt32("value", 7);
	int64 sent = 0;
	for (auto _ : state) {
		for (int i = 0; i < kBatch; i++) {
			while (looper->PostMessage(&message) != B_OK)
				std::this_thread::yield();
		}
		sent += kBatch;
		reply.WaitFor(sent);
	}
	state.SetItemsProcessed(sent);
	looper->Lock();
	looper->Quit();
}
BENCHMARK(BM_LooperThroughput)->UseRealTime();

void BM_PlainQueueThroughput(benchmark::State& state)
{
	Reply reply;
	PlainQueue queue(&reply);
	int64 sent = 0;
	for (auto _ : state) {
		for (int i = 0; i < kBatch; i++)
			queue.Post({'data', 7});
		sent += kBatch;
		reply.WaitFor(sent);
	}
	state.SetItemsProcessed(sent);
}
BENCHMARK(BM_PlainQueueThroughput)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

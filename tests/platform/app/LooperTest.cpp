// BLooper, BHandler and BMessenger on real threads: ordering and loss under
// many posters, a full queue, lock nesting and hand-over, and both ways of
// quitting (own thread, another thread waiting for a long handler).
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <AppDefs.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include "TestEnvironment.h"

namespace {

// Something to wait on with a bound, so a lost message fails the test.
class Signal {
public:
	void Set()
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fSet = true;
		fChanged.notify_all();
	}
	void Reset()
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fSet = false;
	}
	bool Wait(int milliseconds = 10000)
	{
		std::unique_lock<std::mutex> lock(fMutex);
		return fChanged.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return fSet; });
	}

private:
	std::mutex fMutex;
	std::condition_variable fChanged;
	bool fSet = false;
};

// Records deliveries; optionally sleeps in the handler for 'slow' messages.
class RecordingLooper : public BLooper {
public:
	explicit RecordingLooper(int32 capacity = 100, std::atomic<bool>* destroyed = nullptr)
		: BLooper("recording", B_NORMAL_PRIORITY, capacity), fDestroyed(destroyed) {}
	~RecordingLooper() override
	{
		destructorThread = find_thread(NULL);
		if (fDestroyed != nullptr)
			fDestroyed->store(true);
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what == 'slow') {
			slowStarted.Set();
			snooze(300000);
			slowFinished = true;
			return;
		}
		if (message->what == 'ping') {
			lockedDuringHandler = IsLocked();
			handlerThread = find_thread(NULL);
		}
		std::lock_guard<std::mutex> lock(mutex);
		received.push_back(message->what);
		int32 poster, sequence;
		if (message->FindInt32("poster", &poster) == B_OK
			&& message->FindInt32("seq", &sequence) == B_OK) {
			if (lastSequence.size() <= (size_t)poster)
				lastSequence.resize(poster + 1, -1);
			if (sequence != lastSequence[poster] + 1)
				outOfOrder++;
			lastSequence[poster] = sequence;
			total++;
		}
		if (expected > 0 && (int32)received.size() >= expected)
			done.Set();
	}

	bool QuitRequested() override { return allowQuit; }

	// Sets `done` once `count` looper-addressed messages have arrived.
	void Expect(int32 count)
	{
		std::lock_guard<std::mutex> lock(mutex);
		done.Reset();
		expected = count;
		if ((int32)received.size() >= count)
			done.Set();
	}

	std::mutex mutex;
	std::vector<uint32> received;
	std::vector<int32> lastSequence;
	int32 outOfOrder = 0;
	int32 total = 0;
	int32 expected = 0;
	Signal done;
	Signal slowStarted;
	std::atomic<bool> slowFinished{false};
	std::atomic<bool> lockedDuringHandler{false};
	std::atomic<thread_id> handlerThread{-1};
	std::atomic<bool> allowQuit{true};
	std::atomic<thread_id> destructorThread{-1};

private:
	std::atomic<bool>* fDestroyed;
};

TEST(LooperTest, ManyPostersLoseNothingAndKeepEachPostersOrder)
{
	test::Watchdog watchdog(60, "many posters");
	constexpr int kPosters = 8;
	constexpr int kPerPoster = 3000;
	auto* looper = new RecordingLooper(64);
	looper->Expect(kPosters * kPerPoster);
	ASSERT_GT(looper->Run(), 0);

	std::vector<std::thread> posters;
	std::atomic<int> fullQueueRetries{0};
	for (int p = 0; p < kPosters; p++) {
		posters.emplace_back([&, p] {
			BMessenger messenger(looper);
			for (int i = 0; i < kPerPoster; i++) {
				BMessage message('data');
				message.AddInt32("poster", p);
				message.AddInt32("seq", i);
				// Alternate the two ways in, both must keep order.
				status_t status;
				while ((status = (i % 2 == 0 ? looper->PostMessage(&message)
							: messenger.SendMessage(&message))) == B_WOULD_BLOCK) {
					fullQueueRetries++;
					std::this_thread::yield();
				}
				ASSERT_EQ(B_OK, status);
			}
		});
	}
	for (auto& t : posters)
		t.join();
	ASSERT_TRUE(looper->done.Wait(30000)) << "only " << looper->total << " messages arrived";
	EXPECT_EQ(kPosters * kPerPoster, looper->total);
	EXPECT_EQ(0, looper->outOfOrder);
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}

TEST(LooperTest, FullQueueFailsAtOnceAndKeepsWhatItHolds)
{
	test::Watchdog watchdog(30, "full queue");
	auto* looper = new RecordingLooper(5);
	// Not running yet: nothing drains the queue, so a post that waited
	// for room would hang here until the watchdog fires.
	for (int i = 0; i < 5; i++)
		ASSERT_EQ(B_OK, looper->PostMessage('msg0' + i));
	EXPECT_EQ(B_WOULD_BLOCK, looper->PostMessage('over'));
	BMessenger messenger(looper);
	BMessage message('over');
	EXPECT_EQ(B_WOULD_BLOCK, messenger.SendMessage(&message));
	EXPECT_EQ(5, looper->CountQueuedMessages());

	looper->Expect(5);
	ASSERT_GT(looper->Run(), 0);
	ASSERT_TRUE(looper->done.Wait());
	{
		std::lock_guard<std::mutex> lock(looper->mutex);
		std::vector<uint32> want = {'msg0', 'msg1', 'msg2', 'msg3', 'msg4'};
		EXPECT_EQ(want, looper->received);
	}
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}

TEST(LooperTest, LockIsRecursiveOwnedAndHandedOverByRun)
{
	test::Watchdog watchdog(30, "locks");
	auto* looper = new RecordingLooper;
	// The constructing thread holds the lock until Run.
	EXPECT_TRUE(looper->IsLocked());
	EXPECT_EQ(1, looper->CountLocks());
	ASSERT_TRUE(looper->Lock());
	ASSERT_TRUE(looper->Lock());
	EXPECT_EQ(3, looper->CountLocks());

	status_t other = B_OK;
	bool otherSeesLocked = true;
	std::thread([&] {
		other = looper->LockWithTimeout(20000);
		otherSeesLocked = looper->IsLocked();
	}).join();
	EXPECT_EQ(B_TIMED_OUT, other);
	EXPECT_FALSE(otherSeesLocked) << "IsLocked must answer for the calling thread";

	looper->Unlock();
	looper->Unlock();
	EXPECT_EQ(1, looper->CountLocks());
	ASSERT_GT(looper->Run(), 0);
	EXPECT_FALSE(looper->IsLocked()) << "Run gives up the construction lock";

	looper->Expect(1);
	ASSERT_EQ(B_OK, looper->PostMessage('ping'));
	ASSERT_TRUE(looper->done.Wait());
	EXPECT_TRUE(looper->lockedDuringHandler) << "handlers run with the looper locked";
	EXPECT_EQ(looper->Thread(), looper->handlerThread.load());

	std::thread([&] {
		other = looper->LockWithTimeout(5000000);
		if (other == B_OK)
			looper->Unlock();
	}).join();
	EXPECT_EQ(B_OK, other);
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}

TEST(LooperTest, QuitFromAnotherThreadWaitsForTheRunningHandler)
{
	test::Watchdog watchdog(30, "quit from another thread");
	std::atomic<bool> destroyed{false};
	auto* looper = new RecordingLooper(100, &destroyed);
	thread_id thread = looper->Run();
	ASSERT_GT(thread, 0);
	ASSERT_EQ(B_OK, looper->PostMessage('slow'));
	for (int i = 0; i < 10; i++)
		ASSERT_EQ(B_OK, looper->PostMessage('late'));
	ASSERT_TRUE(looper->slowStarted.Wait());

	// Taking the lock waits for the handler; Quit then ends the thread and
	// deletes the looper before it returns, and the queued rest is dropped.
	ASSERT_TRUE(looper->Lock());
	EXPECT_TRUE(looper->slowFinished.load());
	looper->Quit();
	EXPECT_TRUE(destroyed.load());
	EXPECT_EQ(B_BAD_THREAD_ID, wait_for_thread(thread, nullptr)) << "the thread was already waited for";
}

TEST(LooperTest, QuitRequestOnItsOwnThreadDeletesTheLooper)
{
	test::Watchdog watchdog(30, "quit requested");
	std::atomic<bool> destroyed{false};
	auto* looper = new RecordingLooper(100, &destroyed);
	looper->allowQuit = false;
	thread_id thread = looper->Run();
	ASSERT_GT(thread, 0);

	looper->Expect(1);
	ASSERT_EQ(B_OK, looper->PostMessage(B_QUIT_REQUESTED));
	ASSERT_EQ(B_OK, looper->PostMessage('ping'));
	ASSERT_TRUE(looper->done.Wait()) << "a refused quit request keeps the looper running";
	EXPECT_FALSE(destroyed.load());

	looper->allowQuit = true;
	BMessenger messenger(looper);
	ASSERT_EQ(B_OK, messenger.SendMessage(B_QUIT_REQUESTED));
	status_t exitValue = -1;
	ASSERT_EQ(B_OK, wait_for_thread(thread, &exitValue));
	EXPECT_TRUE(destroyed.load());
	EXPECT_EQ(B_OK, exitValue);
}

TEST(LooperTest, MessengerToALooperThatHasGoneFailsCleanly)
{
	test::Watchdog watchdog(30, "dead messenger");
	auto* looper = new RecordingLooper;
	ASSERT_GT(looper->Run(), 0);
	BMessenger messenger(looper);
	ASSERT_TRUE(messenger.IsValid());
	BLooper* target = nullptr;
	messenger.Target(&target);
	EXPECT_EQ(looper, target);

	ASSERT_TRUE(looper->Lock());
	looper->Quit();

	EXPECT_FALSE(messenger.IsValid());
	EXPECT_EQ(B_BAD_PORT_ID, messenger.SendMessage('late'));
	BMessage message('late');
	EXPECT_EQ(B_BAD_PORT_ID, messenger.SendMessage(&message));
	messenger.Target(&target);
	EXPECT_EQ(nullptr, target);
	EXPECT_FALSE(messenger.LockTarget());
	EXPECT_FALSE(BMessenger().IsValid());
	EXPECT_EQ(B_BAD_PORT_ID, BMessenger().SendMessage('none'));
}

TEST(LooperTest, ThreadWaitingForTheLockFailsWhenTheLooperQuits)
{
	test::Watchdog watchdog(30, "waiting locker");
	auto* looper = new RecordingLooper;
	ASSERT_GT(looper->Run(), 0);
	BMessenger messenger(looper);
	ASSERT_TRUE(looper->Lock());
	std::atomic<int> result{-1};
	std::atomic<pid_t> waiterThread{0};
	std::thread waiter([&] {
		waiterThread = static_cast<pid_t>(syscall(SYS_gettid));
		result = messenger.LockTarget() ? 1 : 0;
	});
	// Quit only once the waiter sleeps on the lock, so the wait is what is tested.
	ASSERT_TRUE(test::wait_for([&] {
		return waiterThread.load() != 0 && test::thread_is_sleeping(waiterThread.load());
	}));
	EXPECT_EQ(-1, result.load());
	looper->Quit();
	waiter.join();
	EXPECT_EQ(0, result.load());
}

class CountingHandler : public BHandler {
public:
	CountingHandler() : BHandler("counting") {}
	void MessageReceived(BMessage* message) override
	{
		count++;
		looperLocked = Looper() != nullptr && Looper()->IsLocked();
	}
	std::atomic<int> count{0};
	std::atomic<bool> looperLocked{false};
};

TEST(LooperTest, MessagesReachTheirHandlerAndSkipRemovedOnes)
{
	test::Watchdog watchdog(30, "handlers");
	auto* looper = new RecordingLooper;
	CountingHandler handler;
	CountingHandler stranger;
	looper->AddHandler(&handler);
	EXPECT_EQ(looper, handler.Looper());
	EXPECT_EQ(B_MISMATCHED_VALUES, looper->PostMessage('miss', &stranger));
	status_t status = B_OK;
	BMessenger noLooper(&stranger, nullptr, &status);
	EXPECT_EQ(B_BAD_HANDLER, status);
	EXPECT_FALSE(noLooper.IsValid());

	BMessenger toHandler(&handler, nullptr, &status);
	ASSERT_EQ(B_OK, status);
	EXPECT_EQ(&handler, toHandler.Target(nullptr));
	ASSERT_EQ(B_OK, toHandler.SendMessage('hand'));
	ASSERT_EQ(B_OK, looper->PostMessage('hand', &handler));
	// While another thread holds the lock, nothing is dispatched.
	ASSERT_TRUE(handler.LockLooper());
	ASSERT_EQ(B_OK, looper->PostMessage('hand', &handler));
	looper->Expect(1);
	ASSERT_EQ(B_OK, looper->PostMessage('ping'));
	thread_id looperThread = looper->Run();
	ASSERT_GT(looperThread, 0);
	// Its messages are queued already: once its thread sleeps it has either
	// dispatched them (the fault) or is waiting for the lock.
	ASSERT_TRUE(test::wait_for([&] { return test::thread_is_sleeping(looperThread); }));
	EXPECT_EQ(0, handler.count.load()) << "the looper is locked, nothing may be dispatched";
	handler.UnlockLooper();
	// Run gave up the construction lock; the LockLooper above was nested.
	ASSERT_TRUE(looper->done.Wait());
	EXPECT_EQ(3, handler.count.load());
	EXPECT_TRUE(handler.looperLocked.load());

	ASSERT_TRUE(looper->Lock());
	EXPECT_TRUE(looper->RemoveHandler(&handler));
	EXPECT_EQ(nullptr, handler.Looper());
	looper->Unlock();
	// Sent after the handler left: dropped, never delivered to a handler
	// that is no longer the looper's.
	EXPECT_EQ(B_OK, toHandler.SendMessage('gone'));
	looper->Expect(2);
	ASSERT_EQ(B_OK, looper->PostMessage('ping'));
	ASSERT_TRUE(looper->done.Wait());
	EXPECT_EQ(3, handler.count.load());
	EXPECT_EQ(nullptr, toHandler.Target(nullptr));
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}

}  // namespace

#include <Autolock.h>
#include <Locker.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TestEnvironment.h"

TEST(Locker, NestedLocksNeedAsManyUnlocks)
{
	test::Watchdog watchdog(30);
	BLocker locker("nested");
	EXPECT_STREQ(locker.Name(), "nested");
	EXPECT_FALSE(locker.IsLocked());
	EXPECT_EQ(locker.LockingThread(), -1);

	ASSERT_TRUE(locker.Lock());
	ASSERT_TRUE(locker.Lock());
	ASSERT_EQ(locker.LockWithTimeout(0), B_OK);
	EXPECT_EQ(locker.CountLocks(), 3);
	EXPECT_TRUE(locker.IsLocked());
	EXPECT_EQ(locker.LockingThread(), static_cast<thread_id>(gettid()));

	locker.Unlock();
	locker.Unlock();
	// Still held once: another thread must not get it.
	status_t other = B_OK;
	std::thread([&] { other = locker.LockWithTimeout(0); }).join();
	EXPECT_EQ(other, B_WOULD_BLOCK);

	locker.Unlock();
	EXPECT_EQ(locker.CountLocks(), 0);
	std::thread([&] {
		other = locker.LockWithTimeout(0);
		if (other == B_OK)
			locker.Unlock();
	}).join();
	EXPECT_EQ(other, B_OK);
}

TEST(Locker, IsLockedAnswersForTheCallingThreadOnly)
{
	test::Watchdog watchdog(30);
	BLocker locker;
	ASSERT_TRUE(locker.Lock());
	bool seenLocked = true;
	thread_id seenOwner = -1;
	std::thread([&] {
		seenLocked = locker.IsLocked();
		seenOwner = locker.LockingThread();
		// An unlock by a thread that does not own the lock is refused.
		locker.Unlock();
	}).join();
	EXPECT_FALSE(seenLocked);
	EXPECT_EQ(seenOwner, static_cast<thread_id>(gettid()));
	EXPECT_EQ(locker.CountLocks(), 1);
	EXPECT_TRUE(locker.IsLocked());
	locker.Unlock();
}

TEST(Locker, TimeoutExpiresWhileHeldAndSucceedsOnceFreed)
{
	test::Watchdog watchdog(30);
	BLocker locker;
	std::atomic<bool> held(false);
	std::atomic<bool> release(false);
	std::thread holder([&] {
		locker.Lock();
		held = true;
		while (!release)
			usleep(1000);
		locker.Unlock();
	});
	while (!held)
		usleep(1000);

	bigtime_t start = system_time();
	EXPECT_EQ(locker.LockWithTimeout(50000), B_TIMED_OUT);
	EXPECT_GE(system_time() - start, 50000);

	// A waiter with a long timeout gets the lock as soon as it is freed.
	status_t waited = B_ERROR;
	std::atomic<pid_t> waiterThread{0};
	std::thread waiter([&] {
		waiterThread = static_cast<pid_t>(syscall(SYS_gettid));
		waited = locker.LockWithTimeout(20000000);
		if (waited == B_OK)
			locker.Unlock();
	});
	// Freed only once the waiter sleeps in its wait, so the wake-up is tested.
	ASSERT_TRUE(test::wait_for([&] {
		return waiterThread.load() != 0 && test::thread_is_sleeping(waiterThread.load());
	}));
	release = true;
	holder.join();
	waiter.join();
	EXPECT_EQ(waited, B_OK);
}

TEST(Locker, ExcludesOtherThreads)
{
	test::Watchdog watchdog(60);
	BLocker locker;
	int64 counter = 0;  // guarded by locker; a data race shows up as a lost count (or under TSan)
	std::vector<std::thread> threads;
	for (int t = 0; t < 8; t++) {
		threads.emplace_back([&] {
			for (int i = 0; i < 20000; i++) {
				BAutolock lock(locker);
				ASSERT_TRUE(lock.IsLocked());
				BAutolock nested(&locker);
				counter++;
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(counter, 8 * 20000);
	EXPECT_EQ(locker.CountLocks(), 0);
}

namespace {

// Anything with Lock/Unlock, as a looper is.
struct CountingLockable {
	bool grant = true;
	int locks = 0;
	int unlocks = 0;
	bool Lock() { locks++; return grant; }
	void Unlock() { unlocks++; }
};

}  // namespace

TEST(Autolock, ReleasesOnScopeExitAndOnlyWhatItTook)
{
	CountingLockable granted;
	{
		BAutolock lock(&granted);
		EXPECT_TRUE(lock.IsLocked());
		lock.Unlock();
		EXPECT_FALSE(lock.IsLocked());
	}
	EXPECT_EQ(granted.locks, 1);
	EXPECT_EQ(granted.unlocks, 1);

	CountingLockable refused;
	refused.grant = false;
	{
		BAutolock lock(&refused);
		EXPECT_FALSE(lock.IsLocked());
	}
	EXPECT_EQ(refused.unlocks, 0);

	BAutolock none(static_cast<BLocker*>(nullptr));
	EXPECT_FALSE(none.IsLocked());

	BLocker locker;
	{
		BAutolock lock(&locker);
		EXPECT_TRUE(locker.IsLocked());
	}
	EXPECT_FALSE(locker.IsLocked());
}

// Threads through spawn_thread: suspended until resumed, exit values, ids,
// names, and waiting for oneself.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <OS.h>

#include "TestEnvironment.h"

namespace {

std::atomic<int> gRuns{0};

status_t count_and_return(void* data)
{
	gRuns++;
	return (status_t)(intptr_t)data;
}

status_t report_own_id(void* data)
{
	*static_cast<std::atomic<thread_id>*>(data) = find_thread(NULL);
	return B_OK;
}

status_t wait_for_self(void* data)
{
	return wait_for_thread(find_thread(NULL), nullptr);
}

TEST(OSTest, SpawnedThreadWaitsForResumeAndGivesItsExitValue)
{
	test::Watchdog watchdog(30, "spawn");
	gRuns = 0;
	thread_id thread = spawn_thread(count_and_return, "suspended", B_NORMAL_PRIORITY, (void*)(intptr_t)42);
	ASSERT_GT(thread, 0);
	// Once the new thread is asleep, it has either run its function already
	// (the fault) or is waiting to be resumed.
	ASSERT_TRUE(test::wait_for([&] { return gRuns.load() > 0 || test::thread_is_sleeping(thread); }));
	EXPECT_EQ(0, gRuns.load()) << "a spawned thread must not run before resume_thread";
	EXPECT_EQ(thread, find_thread("suspended"));
	ASSERT_EQ(B_OK, resume_thread(thread));
	status_t exitValue = 0;
	ASSERT_EQ(B_OK, wait_for_thread(thread, &exitValue));
	EXPECT_EQ(42, exitValue);
	EXPECT_EQ(1, gRuns.load());
	EXPECT_EQ(B_BAD_THREAD_ID, wait_for_thread(thread, nullptr));
	EXPECT_EQ(B_BAD_THREAD_ID, resume_thread(thread));
	EXPECT_EQ(B_NAME_NOT_FOUND, find_thread("suspended"));
}

TEST(OSTest, ThreadIdsAreLinuxThreadIds)
{
	test::Watchdog watchdog(30, "ids");
	EXPECT_EQ((thread_id)syscall(SYS_gettid), find_thread(NULL));
	std::atomic<thread_id> seen{-1};
	thread_id thread = spawn_thread(report_own_id, "reporter", B_LOW_PRIORITY, &seen);
	ASSERT_GT(thread, 0);
	ASSERT_EQ(B_OK, resume_thread(thread));
	ASSERT_EQ(B_OK, wait_for_thread(thread, nullptr));
	EXPECT_EQ(thread, seen.load());
	EXPECT_NE(find_thread(NULL), seen.load());
}

TEST(OSTest, WaitingRefusesOneselfAndUnknownThreads)
{
	test::Watchdog watchdog(30, "wait self");
	EXPECT_EQ(B_BAD_THREAD_ID, wait_for_thread(find_thread(NULL), nullptr));
	thread_id thread = spawn_thread(wait_for_self, "self waiter", B_NORMAL_PRIORITY, nullptr);
	ASSERT_GT(thread, 0);
	resume_thread(thread);
	status_t exitValue = B_OK;
	ASSERT_EQ(B_OK, wait_for_thread(thread, &exitValue));
	EXPECT_EQ(B_BAD_THREAD_ID, exitValue);
	EXPECT_EQ(B_BAD_VALUE, spawn_thread(nullptr, "none", B_NORMAL_PRIORITY, nullptr));
}

TEST(OSTest, WaitingForAThreadNeverResumedStartsIt)
{
	test::Watchdog watchdog(30, "wait unresumed");
	gRuns = 0;
	thread_id thread = spawn_thread(count_and_return, "never resumed", B_NORMAL_PRIORITY, nullptr);
	ASSERT_GT(thread, 0);
	ASSERT_EQ(B_OK, wait_for_thread(thread, nullptr));
	EXPECT_EQ(1, gRuns.load());
}

}  // namespace

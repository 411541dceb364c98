// A recursive, owner-tracking lock on a mutex and a condition variable;
// owner ids are Linux thread ids, as thread_id is everywhere.
#include "Locker.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>


static thread_id
current_thread()
{
	return static_cast<thread_id>(gettid());
}


BLocker::BLocker()
	: BLocker("some BLocker")
{
}


BLocker::BLocker(const char* name, bool)
	: BLocker(name)
{
}


BLocker::BLocker(const char* name)
	: fOwner(-1), fCount(0)
{
	snprintf(fName, sizeof(fName), "%s", name != nullptr ? name : "");
}


BLocker::~BLocker() = default;


bool
BLocker::Lock()
{
	return LockWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}


status_t
BLocker::LockWithTimeout(bigtime_t timeout)
{
	thread_id self = current_thread();
	std::unique_lock<std::mutex> guard(fMutex);
	if (fOwner == self) {
		fCount++;
		return B_OK;
	}
	if (fOwner != -1) {
		if (timeout <= 0)
			return B_WOULD_BLOCK;
		auto isFree = [this] { return fOwner == -1; };
		// Waits of more than a century are as good as forever, and adding them
		// to the clock would overflow it.
		if (timeout >= B_INFINITE_TIMEOUT / 2) {
			fCondition.wait(guard, isFree);
		} else {
			// A steady clock, so changing the wall clock neither shortens nor
			// stretches the wait.
			auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(timeout);
			if (!fCondition.wait_until(guard, deadline, isFree))
				return B_TIMED_OUT;
		}
	}
	fOwner = self;
	fCount = 1;
	return B_OK;
}


void
BLocker::Unlock()
{
	std::unique_lock<std::mutex> guard(fMutex);
	if (fOwner != current_thread() || fCount <= 0) {
		fprintf(stderr, "BLocker \"%s\": Unlock by a thread that does not hold it\n", fName);
		return;
	}
	if (--fCount == 0) {
		fOwner = -1;
		guard.unlock();
		fCondition.notify_one();
	}
}


bool
BLocker::IsLocked() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fOwner == current_thread();
}


thread_id
BLocker::LockingThread() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fOwner;
}


int32
BLocker::CountLocks() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fCount;
}

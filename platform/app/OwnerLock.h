// The lock of a looper: recursive, owned by one thread, with timeouts, and
// able to be abandoned when the looper goes away so that every thread still
// waiting for it fails instead of waiting forever.
//
// Threads: any thread may call any member; fMutex guards all fields.
#pragma once

#include <condition_variable>
#include <mutex>

#include <OS.h>

namespace platform {

class OwnerLock {
public:
	OwnerLock() = default;
	OwnerLock(const OwnerLock&) = delete;
	OwnerLock& operator=(const OwnerLock&) = delete;

	// B_OK, B_TIMED_OUT, or B_BAD_VALUE once the lock has been abandoned
	// (also when the caller already held it: an abandoned lock is not to
	// be taken again). A negative timeout waits forever.
	status_t Lock(bigtime_t timeout = B_INFINITE_TIMEOUT);
	// Releases one level; false when the caller is not the owner.
	bool Unlock();
	// Gives up one level held by `owner`, which need not be the caller
	// (a looper's construction lock is handed over when another thread
	// starts it).
	bool UnlockFor(thread_id owner);
	// Releases every level the caller holds.
	void UnlockAll();

	// Every waiter, present and future, fails; the current owner keeps the
	// lock until it unlocks.
	void Abandon();
	bool IsAbandoned() const;

	thread_id Owner() const;
	int32 Count() const;

private:
	mutable std::mutex fMutex;
	std::condition_variable fReleased;
	thread_id fOwner = -1;
	int32 fCount = 0;
	bool fAbandoned = false;
};

}  // namespace platform

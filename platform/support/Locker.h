// BLocker: a recursive lock owned by one thread at a time. The owner may
// lock again; each Lock needs its own Unlock. Other threads wait, forever or
// up to a timeout.
//
// Thread rules: any thread may call any member. fMutex guards fOwner and
// fCount; fCondition wakes waiters when the count returns to zero. Unlock
// by a thread that does not hold the lock is refused and does nothing.
#pragma once

#include <condition_variable>
#include <mutex>

#include <OS.h>
#include <SupportDefs.h>

class BLocker {
public:
	BLocker();
	explicit BLocker(const char* name);
	BLocker(const char* name, bool benaphoreStyle);
	~BLocker();

	BLocker(const BLocker&) = delete;
	BLocker& operator=(const BLocker&) = delete;

	// Always B_OK: nothing in the construction can fail.
	status_t InitCheck() const { return B_OK; }

	bool Lock();
	// B_OK, B_TIMED_OUT, or B_WOULD_BLOCK for a zero timeout that found the
	// lock taken. B_INFINITE_TIMEOUT waits forever.
	status_t LockWithTimeout(bigtime_t timeout);
	void Unlock();

	bool IsLocked() const;           // by the calling thread
	thread_id LockingThread() const; // -1 while free
	int32 CountLocks() const;        // nesting depth of the owner
	const char* Name() const { return fName; }

private:
	char fName[64];
	mutable std::mutex fMutex;
	std::condition_variable fCondition;
	thread_id fOwner;
	int32 fCount;
};

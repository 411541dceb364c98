// Recursive owner lock of a looper; see OwnerLock.h.
#include "OwnerLock.h"

#include <chrono>

namespace platform {

status_t OwnerLock::Lock(bigtime_t timeout)
{
	thread_id self = find_thread(NULL);
	std::unique_lock<std::mutex> lock(fMutex);
	if (fAbandoned)
		return B_BAD_VALUE;
	if (fOwner == self) {
		fCount++;
		return B_OK;
	}
	auto free = [&] { return fOwner < 0 || fAbandoned; };
	if (timeout < 0 || timeout == B_INFINITE_TIMEOUT) {
		fReleased.wait(lock, free);
	} else if (!fReleased.wait_for(lock, std::chrono::microseconds(timeout), free)) {
		return B_TIMED_OUT;
	}
	if (fAbandoned)
		return B_BAD_VALUE;
	fOwner = self;
	fCount = 1;
	return B_OK;
}

bool OwnerLock::Unlock()
{
	return UnlockFor(find_thread(NULL));
}

bool OwnerLock::UnlockFor(thread_id owner)
{
	std::lock_guard<std::mutex> lock(fMutex);
	if (fOwner != owner || fCount <= 0)
		return false;
	if (--fCount == 0) {
		fOwner = -1;
		fReleased.notify_one();
	}
	return true;
}

void OwnerLock::UnlockAll()
{
	std::lock_guard<std::mutex> lock(fMutex);
	if (fOwner != find_thread(NULL))
		return;
	fOwner = -1;
	fCount = 0;
	fReleased.notify_all();
}

void OwnerLock::Abandon()
{
	std::lock_guard<std::mutex> lock(fMutex);
	fAbandoned = true;
	fReleased.notify_all();
}

bool OwnerLock::IsAbandoned() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fAbandoned;
}

thread_id OwnerLock::Owner() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fOwner;
}

int32 OwnerLock::Count() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fCount;
}

}  // namespace platform

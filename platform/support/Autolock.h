// BAutolock: holds a lock for one scope. Works over a BLocker and over any
// object with bool Lock() and void Unlock() (a looper, a window).
#pragma once

#include "Locker.h"

class BAutolock {
public:
	explicit BAutolock(BLocker* locker)
		: fUnlock(&_UnlockLocker), fObject(locker), fLocked(locker != nullptr && locker->Lock()) {}
	explicit BAutolock(BLocker& locker) : BAutolock(&locker) {}

	template <typename Lockable>
	explicit BAutolock(Lockable* object)
		: fUnlock(&_UnlockAny<Lockable>), fObject(object),
		  fLocked(object != nullptr && object->Lock()) {}

	~BAutolock() { Unlock(); }

	BAutolock(const BAutolock&) = delete;
	BAutolock& operator=(const BAutolock&) = delete;

	bool IsLocked() const { return fLocked; }

	// Gives the lock back early; the destructor then does nothing.
	void Unlock()
	{
		if (fLocked) {
			fLocked = false;
			fUnlock(fObject);
		}
	}

private:
	static void _UnlockLocker(void* object) { static_cast<BLocker*>(object)->Unlock(); }
	template <typename Lockable>
	static void _UnlockAny(void* object) { static_cast<Lockable*>(object)->Unlock(); }

	void (*fUnlock)(void*);
	void* fObject;
	bool fLocked;
};

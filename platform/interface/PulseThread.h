// The timer behind BWindow::SetPulseRate: a thread that posts B_PULSE to one
// window at the set rate. A pulse is posted only after the window handled
// the previous one, so a slow window gets fewer pulses instead of a queue
// full of them.
//
// Threads: created, retuned and destroyed by the window's owner thread
// (whoever holds the window lock); the timer thread only posts. fLock
// guards fRate and fStopping; fPending is atomic.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <SupportDefs.h>

class BLooper;

namespace platform {

class PulseThread {
public:
	PulseThread(BLooper* target, bigtime_t rate);
	// Stops and joins the thread; no post happens after it returns.
	~PulseThread();

	void SetRate(bigtime_t rate);
	// The window calls this when it handles a pulse.
	void Handled() { fPending.store(false); }

private:
	void Run();

	BLooper* fTarget;
	std::mutex fLock;
	std::condition_variable fWake;
	bigtime_t fRate;
	bool fStopping;
	std::atomic<bool> fPending;
	std::thread fThread;
};

}  // namespace platform

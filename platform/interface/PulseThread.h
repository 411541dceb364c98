// The timer behind BWindow::SetPulseRate: a thread that posts B_PULSE to one
// window at the set rate. A pulse is posted only after the window handled
// the previous one, so a slow window gets fewer pulses instead of a queue
// full of them.
//
// The window runs one only while a view of it asks for pulses and the rate
// is above zero (BWindow::UpdatePulses), so the thread is made and ended as
// views start and stop pulsing. The "a pulse is in the queue" flag belongs
// to the window, so a timer made anew does not post a second pulse beside
// one its predecessor left in the queue.
//
// Threads: created, retuned and destroyed by the window's owner thread
// (whoever holds the window lock); the timer thread, named "window pulse",
// only posts. fLock guards fRate and fStopping; *fPending is atomic.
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
	// `pending` is true while a posted pulse waits to be handled; the
	// target clears it when it handles one and outlives this object.
	PulseThread(BLooper* target, bigtime_t rate, std::atomic<bool>* pending);
	// Stops and joins the thread; no post happens after it returns.
	~PulseThread();

	void SetRate(bigtime_t rate);

private:
	void Run();

	BLooper* fTarget;
	std::mutex fLock;
	std::condition_variable fWake;
	bigtime_t fRate;
	bool fStopping;
	std::atomic<bool>* fPending;
	std::thread fThread;
};

}  // namespace platform

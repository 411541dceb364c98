// The pulse timer of a window.
#include "PulseThread.h"

#include <pthread.h>

#include <chrono>

#include <AppDefs.h>
#include <Looper.h>

namespace platform {

PulseThread::PulseThread(BLooper* target, bigtime_t rate, std::atomic<bool>* pending)
	: fTarget(target), fRate(rate), fStopping(false), fPending(pending)
{
	fThread = std::thread([this] { Run(); });
}

PulseThread::~PulseThread()
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		fStopping = true;
	}
	fWake.notify_all();
	fThread.join();
}

void PulseThread::SetRate(bigtime_t rate)
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		fRate = rate;
	}
	fWake.notify_all();
}

void PulseThread::Run()
{
	// Named so that a look at the process's threads tells what it is.
	pthread_setname_np(pthread_self(), "window pulse");
	std::unique_lock<std::mutex> lock(fLock);
	// Deadlines advance by whole periods, so the rate holds on average even
	// when a wake-up comes late.
	auto next = std::chrono::steady_clock::now();
	while (!fStopping) {
		if (fRate <= 0) {
			fWake.wait(lock);
			next = std::chrono::steady_clock::now();
			continue;
		}
		bigtime_t rate = fRate;
		next += std::chrono::microseconds(rate);
		auto now = std::chrono::steady_clock::now();
		if (next < now)
			next = now;
		if (fWake.wait_until(lock, next, [&] { return fStopping || fRate != rate; }))
			continue;
		if (!fPending->exchange(true)) {
			lock.unlock();
			if (fTarget->PostMessage(B_PULSE) != B_OK)
				fPending->store(false);
			lock.lock();
		}
	}
}

}  // namespace platform

// The work queue a display backend's event thread serves. A backend makes
// every call into its display library on one thread; other threads hand it
// work here and wake it through a pipe the event thread polls beside its
// connection. Call waits for the work to be done, and on the event thread
// itself runs it at once, so the thread never waits on itself.
//
// Threads and locks: Post and Call from any thread; BecomeEventThread,
// RunPending and DrainWake from the event thread only. fLock guards fQueue;
// work runs without it. fEventThread is set once by the event thread and
// read by every caller of Call.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include <FileDescriptor.h>

namespace platform {

class DisplayRequestQueue {
public:
	DisplayRequestQueue();

	void Post(std::function<void()> work);
	void Call(const std::function<void()>& work);

	// The event thread, once, as it starts.
	void BecomeEventThread();
	// Whether the calling thread is the event thread.
	bool OnEventThread() const { return std::this_thread::get_id() == fEventThread.load(); }
	// Runs everything queued so far.
	void RunPending();
	// Whether work arrived since the last RunPending: the event thread asks
	// before it sleeps.
	bool HasPending();
	// The descriptor that becomes readable when work is posted, and the
	// call that empties it once it was.
	int WakeFd() const { return fWakeRead.Get(); }
	void DrainWake();

private:
	std::mutex fLock;
	std::deque<std::function<void()>> fQueue;
	std::atomic<std::thread::id> fEventThread;
	FileDescriptor fWakeRead;
	FileDescriptor fWakeWrite;
};

}  // namespace platform

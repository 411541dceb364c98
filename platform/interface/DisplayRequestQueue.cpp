// The display backends' event-thread work queue.
#include "DisplayRequestQueue.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <future>

namespace platform {

DisplayRequestQueue::DisplayRequestQueue()
{
	// Close-on-exec: programs this process starts must not inherit it.
	int wake[2];
	if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
		fWakeRead.Reset(wake[0]);
		fWakeWrite.Reset(wake[1]);
	}
}

void DisplayRequestQueue::Post(std::function<void()> work)
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		fQueue.push_back(std::move(work));
	}
	// A full pipe already wakes the thread; the byte is only a wake-up.
	char byte = 1;
	while (write(fWakeWrite.Get(), &byte, 1) < 0 && errno == EINTR) {
	}
}

void DisplayRequestQueue::Call(const std::function<void()>& work)
{
	if (std::this_thread::get_id() == fEventThread.load()) {
		work();
		return;
	}
	std::promise<void> done;
	Post([&] {
		work();
		done.set_value();
	});
	done.get_future().wait();
}

void DisplayRequestQueue::BecomeEventThread()
{
	fEventThread.store(std::this_thread::get_id());
}

void DisplayRequestQueue::RunPending()
{
	std::deque<std::function<void()>> work;
	{
		std::lock_guard<std::mutex> lock(fLock);
		work.swap(fQueue);
	}
	for (auto& item : work)
		item();
}

bool DisplayRequestQueue::HasPending()
{
	std::lock_guard<std::mutex> lock(fLock);
	return !fQueue.empty();
}

void DisplayRequestQueue::DrainWake()
{
	char buffer[64];
	for (;;) {
		ssize_t got = read(fWakeRead.Get(), buffer, sizeof(buffer));
		if (got > 0 || (got < 0 && errno == EINTR))
			continue;
		break;
	}
}

}  // namespace platform

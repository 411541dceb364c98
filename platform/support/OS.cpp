// Threads started through spawn_thread: a small registry keyed by the Linux
// thread id, so a thread can be resumed, looked up by name and waited for
// after it has ended. The pthreads themselves are detached; waiting happens
// on the registry entry, which outlives the thread until someone has waited
// for it (or until the registry sheds the oldest finished entries).
//
// Threads: every function may be called from any thread; gRegistryLock
// guards the registry map and every entry's fields.
#include "OS.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

struct ThreadEntry {
	thread_id id = -1;
	std::string name;
	int32 priority = B_NORMAL_PRIORITY;
	thread_func function = nullptr;
	void* data = nullptr;
	bool started = false;   // the thread has published its id
	bool resumed = false;
	bool finished = false;
	status_t exitValue = B_OK;
	std::condition_variable changed;
};

std::mutex gRegistryLock;
// The registry is never destroyed: threads still running while the process
// exits (after main returned) record their end in it.
std::map<thread_id, std::shared_ptr<ThreadEntry>>& gThreads = *new std::map<thread_id, std::shared_ptr<ThreadEntry>>;
// Finished threads nobody has waited for yet, oldest first; bounded so that
// fire-and-forget threads do not grow the registry without end.
std::deque<thread_id>& gFinishedUnwaited = *new std::deque<thread_id>;
constexpr size_t kMaxFinishedUnwaited = 4096;

// The calling thread's id, cached: locks ask for it on every call. A forked
// child starts with the parent's value, so fork resets it.
thread_local thread_id tCurrentThread = -1;

struct ForkReset {
	ForkReset() { pthread_atfork(nullptr, nullptr, [] { tCurrentThread = -1; }); }
} gForkReset;

void* thread_start(void* arg)
{
	// The entry stays alive through the shared_ptr the creator handed us.
	std::shared_ptr<ThreadEntry> entry(*static_cast<std::shared_ptr<ThreadEntry>*>(arg));
	delete static_cast<std::shared_ptr<ThreadEntry>*>(arg);

	thread_id self = find_thread(NULL);
	{
		std::unique_lock<std::mutex> lock(gRegistryLock);
		entry->id = self;
		// A kernel id may be reused once its earlier thread has ended; the
		// new thread takes over the slot.
		gThreads[self] = entry;
		entry->started = true;
		entry->changed.notify_all();
		entry->changed.wait(lock, [&] { return entry->resumed; });
	}
	if (!entry->name.empty()) {
		char shortName[16];
		strncpy(shortName, entry->name.c_str(), sizeof(shortName) - 1);
		shortName[sizeof(shortName) - 1] = '\0';
		pthread_setname_np(pthread_self(), shortName);
	}

	status_t result = entry->function(entry->data);

	std::lock_guard<std::mutex> lock(gRegistryLock);
	entry->exitValue = result;
	entry->finished = true;
	gFinishedUnwaited.push_back(self);
	while (gFinishedUnwaited.size() > kMaxFinishedUnwaited) {
		thread_id old = gFinishedUnwaited.front();
		gFinishedUnwaited.pop_front();
		auto it = gThreads.find(old);
		if (it != gThreads.end() && it->second->finished)
			gThreads.erase(it);
	}
	entry->changed.notify_all();
	return nullptr;
}

}  // namespace

thread_id spawn_thread(thread_func function, const char* name, int32 priority, void* data)
{
	if (function == nullptr)
		return B_BAD_VALUE;
	auto entry = std::make_shared<ThreadEntry>();
	entry->name = name != nullptr ? name : "";
	entry->priority = priority;
	entry->function = function;
	entry->data = data;

	pthread_attr_t attributes;
	pthread_attr_init(&attributes);
	pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
	pthread_t handle;
	auto* arg = new std::shared_ptr<ThreadEntry>(entry);
	int error = pthread_create(&handle, &attributes, thread_start, arg);
	pthread_attr_destroy(&attributes);
	if (error != 0) {
		delete arg;
		return status_from_errno(error);
	}

	std::unique_lock<std::mutex> lock(gRegistryLock);
	entry->changed.wait(lock, [&] { return entry->started; });
	return entry->id;
}

status_t resume_thread(thread_id thread)
{
	std::lock_guard<std::mutex> lock(gRegistryLock);
	auto it = gThreads.find(thread);
	if (it == gThreads.end() || it->second->finished)
		return B_BAD_THREAD_ID;
	if (it->second->resumed)
		return B_BAD_VALUE;
	it->second->resumed = true;
	it->second->changed.notify_all();
	return B_OK;
}

status_t wait_for_thread(thread_id thread, status_t* returnValue)
{
	if (thread == find_thread(NULL))
		return B_BAD_THREAD_ID;
	std::unique_lock<std::mutex> lock(gRegistryLock);
	auto it = gThreads.find(thread);
	if (it == gThreads.end())
		return B_BAD_THREAD_ID;
	std::shared_ptr<ThreadEntry> entry = it->second;
	// Waiting for a thread that was never resumed would never end; the
	// platform resumes it, as the waiter clearly wants it to run.
	if (!entry->resumed) {
		entry->resumed = true;
		entry->changed.notify_all();
	}
	entry->changed.wait(lock, [&] { return entry->finished; });
	if (returnValue != nullptr)
		*returnValue = entry->exitValue;
	auto again = gThreads.find(thread);
	if (again != gThreads.end() && again->second == entry)
		gThreads.erase(again);
	return B_OK;
}

thread_id find_thread(const char* name)
{
	if (name == nullptr) {
		if (tCurrentThread < 0)
			tCurrentThread = (thread_id)syscall(SYS_gettid);
		return tCurrentThread;
	}
	std::lock_guard<std::mutex> lock(gRegistryLock);
	for (const auto& [id, entry] : gThreads) {
		if (!entry->finished && entry->name == name)
			return id;
	}
	return B_NAME_NOT_FOUND;
}

// BLooper: the message loop, its lock hand-over at Run, and the two ways of
// quitting; see the thread rules in Looper.h.
#include "Looper.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <unordered_map>

#include <AppDefs.h>
#include <Message.h>

#include "LooperPort.h"

namespace {

// Which looper runs on which thread, for LooperForThread.
std::mutex gThreadsLock;
// Never destroyed: looper threads still ending while the process exits use it.
std::unordered_map<thread_id, BLooper*>& gLooperThreads = *new std::unordered_map<thread_id, BLooper*>;

}  // namespace

BLooper::BLooper(const char* name, int32 priority, int32 portCapacity)
	:
	BHandler(name),
	fPort(std::make_shared<platform::LooperPort>(portCapacity)),
	fPreferredHandler(nullptr),
	fCurrentMessage(nullptr),
	fCurrentDetached(false),
	fThread(-1),
	fPriority(priority),
	fLoopEnding(false),
	fConstructionLockHeld(true)
{
	fPort->looperToken = Token();
	fPort->looper.store(this);
	fPort->lock.Lock();
	fConstructorThread = find_thread(NULL);
	SetLooper(this);
	fHandlers.push_back(this);
}

BLooper::~BLooper()
{
	std::shared_ptr<platform::LooperPort> port = fPort;
	port->looper.store(nullptr);
	ClosePort();
	{
		std::lock_guard<std::mutex> lock(gThreadsLock);
		auto it = gLooperThreads.find(fThread);
		if (it != gLooperThreads.end() && it->second == this)
			gLooperThreads.erase(it);
	}
	for (BHandler* handler : fHandlers)
		handler->SetLooper(nullptr);
	fHandlers.clear();
	port->lock.UnlockAll();
}

thread_id BLooper::Run()
{
	if (fThread >= 0)
		return B_BAD_VALUE;
	thread_id thread = spawn_thread(&BLooper::ThreadEntry, Name(), fPriority, this);
	if (thread < 0)
		return thread;
	fThread = thread;
	{
		std::lock_guard<std::mutex> lock(gThreadsLock);
		gLooperThreads[thread] = this;
	}
	ReleaseConstructionLock();
	status_t status = resume_thread(thread);
	if (status != B_OK)
		return status;
	return thread;
}

void BLooper::ReleaseConstructionLock()
{
	if (!fConstructionLockHeld)
		return;
	fConstructionLockHeld = false;
	fPort->lock.UnlockFor(fConstructorThread);
}

status_t BLooper::ThreadEntry(void* data)
{
	BLooper* looper = static_cast<BLooper*>(data);
	// Keep the port: the looper may be deleted below, and its lock must
	// outlive the deletion so waiters can fail on it cleanly.
	std::shared_ptr<platform::LooperPort> port = looper->fPort;
	if (looper->Loop())
		delete looper;
	return B_OK;
}

bool BLooper::Loop()
{
	std::shared_ptr<platform::LooperPort> port = fPort;
	for (;;) {
		platform::QueuedMessage entry;
		status_t status = port->queue.Pop(&entry);
		if (status == B_BAD_PORT_ID)
			return false;
		if (status == B_INTERRUPTED) {
			if (!fLoopEnding)
				continue;
			return port->lock.Lock() == B_OK;
		}
		if (port->lock.Lock() != B_OK) {
			// Another thread is quitting us; it owns the looper now.
			delete entry.message;
			return false;
		}
		DispatchOne(entry.message, entry.handlerToken);
		if (!fLoopEnding && port->queue.Count() == 0)
			QueueDrained();
		if (fLoopEnding)
			return true;
		port->lock.Unlock();
	}
}

void BLooper::DispatchOne(BMessage* message, int32 handlerToken)
{
	BHandler* handler = nullptr;
	if (handlerToken < 0) {
		handler = fPreferredHandler != nullptr ? fPreferredHandler : this;
	} else {
		for (BHandler* candidate : fHandlers) {
			if (candidate->Token() == handlerToken) {
				handler = candidate;
				break;
			}
		}
	}
	if (handler == nullptr) {
		// Addressed to a handler that has left the looper since.
		delete message;
		return;
	}
	// Saved and restored: a handler may run a nested loop (a modal alert).
	BMessage* previous = fCurrentMessage;
	bool previousDetached = fCurrentDetached;
	fCurrentMessage = message;
	fCurrentDetached = false;
	DispatchMessage(message, handler);
	if (!fCurrentDetached)
		delete message;
	fCurrentMessage = previous;
	fCurrentDetached = previousDetached;
}

void BLooper::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (handler == this && message->what == B_QUIT_REQUESTED) {
		if (QuitRequested())
			Quit();
		return;
	}
	if (handler != nullptr)
		handler->MessageReceived(message);
}

void BLooper::MessageReceived(BMessage* message)
{
	BHandler::MessageReceived(message);
}

void BLooper::QueueDrained()
{
}

bool BLooper::QuitRequested()
{
	return true;
}

void BLooper::Quit()
{
	thread_id self = find_thread(NULL);
	if (fThread >= 0 && self == fThread) {
		// The loop deletes the looper once the current handler returns.
		fLoopEnding = true;
		return;
	}
	if (!IsLocked() && !Lock()) {
		fprintf(stderr, "BLooper::Quit: looper \"%s\" is already quitting\n", Name());
		return;
	}
	thread_id thread = fThread;
	// Closing wakes the looper thread wherever it waits: for a message, or
	// for the lock we hold. It then ends without touching the looper again.
	ClosePort();
	if (thread >= 0)
		wait_for_thread(thread, nullptr);
	delete this;
}

void BLooper::ClosePort()
{
	fPort->lock.Abandon();
	fPort->queue.Close();
}

status_t BLooper::PostMessage(uint32 command)
{
	BMessage message(command);
	return PostMessage(&message, this);
}

status_t BLooper::PostMessage(uint32 command, BHandler* handler)
{
	BMessage message(command);
	return PostMessage(&message, handler);
}

status_t BLooper::PostMessage(BMessage* message, BHandler* handler)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	if (handler != nullptr && handler->Looper() != this)
		return B_MISMATCHED_VALUES;
	BMessage* copy = new (std::nothrow) BMessage(*message);
	if (copy == nullptr)
		return B_NO_MEMORY;
	status_t status = fPort->queue.Push(copy, handler != nullptr ? handler->Token() : Token());
	if (status != B_OK)
		delete copy;
	return status;
}

BMessage* BLooper::DetachCurrentMessage()
{
	if (fCurrentMessage == nullptr || fCurrentDetached)
		return nullptr;
	fCurrentDetached = true;
	return fCurrentMessage;
}

void BLooper::AddHandler(BHandler* handler)
{
	if (handler == nullptr || handler->Looper() == this)
		return;
	if (handler->Looper() != nullptr) {
		fprintf(stderr, "BLooper::AddHandler: \"%s\" already belongs to a looper\n", handler->Name());
		return;
	}
	handler->SetLooper(this);
	fHandlers.push_back(handler);
}

bool BLooper::RemoveHandler(BHandler* handler)
{
	if (handler == nullptr || handler == this || handler->Looper() != this)
		return false;
	fHandlers.erase(std::remove(fHandlers.begin(), fHandlers.end(), handler), fHandlers.end());
	handler->SetLooper(nullptr);
	if (fPreferredHandler == handler)
		fPreferredHandler = nullptr;
	return true;
}

BHandler* BLooper::HandlerAt(int32 index) const
{
	if (index < 0 || index >= (int32)fHandlers.size())
		return nullptr;
	return fHandlers[index];
}

bool BLooper::Lock()
{
	return LockWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

void BLooper::Unlock()
{
	if (!fPort->lock.Unlock())
		fprintf(stderr, "BLooper::Unlock: looper \"%s\" is not locked by this thread\n", Name());
}

status_t BLooper::LockWithTimeout(bigtime_t timeout)
{
	// A copy of the port keeps the lock alive should the looper be deleted
	// while we wait for it; the wait then fails.
	std::shared_ptr<platform::LooperPort> port = fPort;
	return port->lock.Lock(timeout);
}

bool BLooper::IsLocked() const
{
	return fPort->lock.Owner() == find_thread(NULL);
}

int32 BLooper::CountLocks() const
{
	return fPort->lock.Count();
}

thread_id BLooper::LockingThread() const
{
	return fPort->lock.Owner();
}

team_id BLooper::Team() const
{
	return getpid();
}

int32 BLooper::Capacity() const
{
	return fPort->queue.Capacity();
}

int32 BLooper::CountQueuedMessages() const
{
	return fPort->queue.Count();
}

BLooper* BLooper::LooperForThread(thread_id thread)
{
	std::lock_guard<std::mutex> lock(gThreadsLock);
	auto it = gLooperThreads.find(thread);
	return it != gLooperThreads.end() ? it->second : nullptr;
}

void BLooper::EndLoop()
{
	fLoopEnding = true;
	fPort->queue.Wake();
}

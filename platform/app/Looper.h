// BLooper: a message queue with its own thread that hands each message, in
// order, to a handler.
//
// Threads and locks:
// - The thread that constructs a looper holds its lock until Run(), which
//   starts the looper's thread (the application runs its loop on the calling
//   thread instead) and gives the construction lock up.
// - The looper lock is recursive and owned by one thread. The looper thread
//   holds it while a message is dispatched, so Lock() from another thread
//   waits for the message being handled to end. Handlers, DispatchMessage and
//   QueueDrained run with it held.
// - The queue has its own short lock that guards only push and take; it is
//   never held while a handler runs. PostMessage may be called from any
//   thread, copies the message and never waits: a full queue fails at once
//   with B_WOULD_BLOCK, a looper that has quit fails with B_BAD_PORT_ID.
// - Handlers list, current message: touched only with the looper lock held.
// - Quit() on the looper's thread ends the loop once the current handler
//   returns and then deletes the looper. Quit() from another thread takes the
//   lock if it does not hold it yet, lets the looper thread finish (a message
//   being handled ends first), waits for the thread and deletes the looper.
#pragma once

#include <memory>
#include <vector>

#include <Handler.h>
#include <OS.h>

class BMessage;
class BMessenger;

namespace platform {
struct LooperPort;
}

enum { B_LOOPER_PORT_DEFAULT_CAPACITY = 100 };

class BLooper : public BHandler {
public:
	explicit BLooper(const char* name = NULL, int32 priority = B_NORMAL_PRIORITY,
		int32 portCapacity = B_LOOPER_PORT_DEFAULT_CAPACITY);
	virtual ~BLooper();

	// Starts the looper's thread; returns its id or an error status. A second
	// call fails with B_BAD_VALUE.
	virtual thread_id Run();
	virtual void Quit();
	// Asked before a B_QUIT_REQUESTED message quits the looper; default true.
	virtual bool QuitRequested();

	status_t PostMessage(uint32 command);
	status_t PostMessage(uint32 command, BHandler* handler);
	// Queues a copy of the message for `handler` (NULL: the looper itself).
	// The handler must belong to this looper, else B_MISMATCHED_VALUES.
	status_t PostMessage(BMessage* message, BHandler* handler = NULL);

	// Hands the message to the handler. The default handles
	// B_QUIT_REQUESTED addressed to the looper (QuitRequested, then Quit) and
	// passes everything else to handler->MessageReceived.
	virtual void DispatchMessage(BMessage* message, BHandler* handler);
	virtual void MessageReceived(BMessage* message);

	// The message being dispatched on the looper thread, or NULL. It is
	// deleted after dispatch unless detached.
	BMessage* CurrentMessage() const { return fCurrentMessage; }
	BMessage* DetachCurrentMessage();

	void AddHandler(BHandler* handler);
	bool RemoveHandler(BHandler* handler);
	int32 CountHandlers() const { return (int32)fHandlers.size(); }
	BHandler* HandlerAt(int32 index) const;
	void SetPreferredHandler(BHandler* handler) { fPreferredHandler = handler; }
	BHandler* PreferredHandler() const { return fPreferredHandler; }

	bool Lock();
	void Unlock();
	status_t LockWithTimeout(bigtime_t timeout);
	bool IsLocked() const;           // by the calling thread
	int32 CountLocks() const;        // nesting depth of the current owner
	thread_id LockingThread() const; // -1 when unlocked

	thread_id Thread() const { return fThread; }
	team_id Team() const;
	int32 Priority() const { return fPriority; }
	int32 Capacity() const;
	// Messages waiting in the queue (not counting the one being handled).
	int32 CountQueuedMessages() const;

	// The looper whose thread is the calling thread, or NULL.
	static BLooper* LooperForThread(thread_id thread);

	// The shared part a messenger keeps: queue, lock and liveness survive the
	// looper, so a messenger to a looper that has gone fails cleanly.
	std::shared_ptr<platform::LooperPort> Port() const { return fPort; }

protected:
	// Called on the looper thread, with the lock held, whenever the queue has
	// been emptied and the thread is about to wait; windows present their
	// drawing here, once per turn of the loop.
	virtual void QueueDrained();

	// Runs the message loop on the calling thread until the looper quits
	// (used by Run's thread and by BApplication::Run). Returns true when the
	// loop ended through Quit() on this thread, with the lock held.
	bool Loop();
	// Marks the loop to end once the current message is done and wakes it.
	void EndLoop();
	bool LoopEnding() const { return fLoopEnding; }
	// Closes the queue: later posts fail with B_BAD_PORT_ID and a waiting
	// looper thread wakes up.
	void ClosePort();
	void SetThread(thread_id thread) { fThread = thread; }
	// Dispatches a message the looper owns to the looper itself, as if it
	// had come through the queue (it is deleted afterwards). Lock held.
	void DispatchOwned(BMessage* message) { DispatchOne(message, Token()); }
	// Gives up the lock the constructing thread has held since construction.
	void ReleaseConstructionLock();

private:
	static status_t ThreadEntry(void* looper);
	void DispatchOne(BMessage* message, int32 handlerToken);

	std::shared_ptr<platform::LooperPort> fPort;
	std::vector<BHandler*> fHandlers;
	BHandler* fPreferredHandler;
	BMessage* fCurrentMessage;
	bool fCurrentDetached;
	thread_id fThread;
	int32 fPriority;
	std::atomic<bool> fLoopEnding;
	bool fConstructionLockHeld;
	thread_id fConstructorThread;
};

// BHandler: an object that receives messages inside a looper. Every handler
// carries a process-wide token, so a message or a messenger can name its
// target without keeping a pointer that may dangle once the handler is gone.
//
// Threads: a handler belongs to at most one looper. Looper() may be read from
// any thread; MessageReceived runs on the looper's thread with the looper
// locked. SetName and SetNextHandler are for the thread that holds the
// looper's lock (or any thread before the handler is added).
#pragma once

#include <atomic>
#include <string>

#include <SupportDefs.h>

class BLooper;
class BMessage;

class BHandler {
public:
	explicit BHandler(const char* name = NULL);
	virtual ~BHandler();
	BHandler(const BHandler&) = delete;
	BHandler& operator=(const BHandler&) = delete;

	const char* Name() const { return fName.c_str(); }
	void SetName(const char* name);

	// The looper this handler was added to, or NULL.
	BLooper* Looper() const { return fLooper.load(std::memory_order_acquire); }

	// The default passes the message on to the next handler when there is
	// one and otherwise drops it without a trace.
	virtual void MessageReceived(BMessage* message);

	void SetNextHandler(BHandler* handler) { fNextHandler = handler; }
	BHandler* NextHandler() const { return fNextHandler; }

	// Locks the handler's looper; fails when the handler has no looper or
	// was moved to another one while we waited.
	bool LockLooper();
	status_t LockLooperWithTimeout(bigtime_t timeout);
	void UnlockLooper();

	// Process-wide identity used by message queues and messengers.
	int32 Token() const { return fToken; }

private:
	friend class BLooper;
	void SetLooper(BLooper* looper) { fLooper.store(looper, std::memory_order_release); }

	std::string fName;
	std::atomic<BLooper*> fLooper;
	BHandler* fNextHandler;
	int32 fToken;
};

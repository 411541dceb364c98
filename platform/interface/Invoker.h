// BInvoker: a message and a target to send copies of it to. Controls, menu
// items and asynchronous alerts invoke through it.
//
// Threads: an invoker is used by the thread that owns the object it is part
// of (a control's window thread, say). Invoke only posts, so it never waits
// for the target.
#pragma once

#include <Messenger.h>
#include <SupportDefs.h>

class BHandler;
class BLooper;
class BMessage;

class BInvoker {
public:
	BInvoker();
	// Takes ownership of `message`.
	BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper = NULL);
	BInvoker(BMessage* message, BMessenger target);
	virtual ~BInvoker();
	BInvoker(const BInvoker&) = delete;
	BInvoker& operator=(const BInvoker&) = delete;

	// Replaces (and deletes) the message; NULL leaves none.
	virtual status_t SetMessage(BMessage* message);
	BMessage* Message() const { return fMessage; }
	// The message's command, 0 without a message.
	uint32 Command() const;

	virtual status_t SetTarget(const BHandler* handler, const BLooper* looper = NULL);
	virtual status_t SetTarget(BMessenger messenger);
	bool IsTargetLocal() const { return true; }
	BHandler* Target(BLooper** looper = NULL) const;
	BMessenger Messenger() const { return fMessenger; }
	// True once a target has been given (valid or not).
	bool HasTarget() const { return fTargetSet; }

	// Sends `message`, or a copy of the invoker's own when NULL, to the
	// target. B_BAD_VALUE without any message, B_BAD_PORT_ID when the
	// target has gone.
	virtual status_t Invoke(BMessage* message = NULL);

private:
	BMessage* fMessage;
	BMessenger fMessenger;
	bool fTargetSet;
};

// A looper's queue: a ring of fixed capacity, so posting never allocates
// beyond the message copy and never waits. Each entry carries the token of
// the handler it is addressed to.
//
// Threads: Push and Close from any thread; Pop from the looper thread only.
// fMutex guards the ring, the counters and the flags, and is never held
// while a message is handled.
#pragma once

#include <condition_variable>
#include <mutex>
#include <vector>

#include <SupportDefs.h>

class BMessage;

namespace platform {

struct QueuedMessage {
	BMessage* message;
	int32 handlerToken;  // -1: the looper's preferred handler
};

class MessageQueue {
public:
	explicit MessageQueue(int32 capacity);
	~MessageQueue();
	MessageQueue(const MessageQueue&) = delete;
	MessageQueue& operator=(const MessageQueue&) = delete;

	// Takes ownership of the message on B_OK. B_WOULD_BLOCK when full,
	// B_BAD_PORT_ID once closed.
	status_t Push(BMessage* message, int32 handlerToken);
	// Waits for a message: B_OK with the entry, B_INTERRUPTED after Wake(),
	// B_BAD_PORT_ID once closed.
	status_t Pop(QueuedMessage* entry);
	// Deletes the messages still queued; later pushes fail.
	void Close();
	bool IsClosed() const;
	// Makes the waiting (or the next) Pop return B_INTERRUPTED.
	void Wake();

	int32 Count() const;
	int32 Capacity() const { return fCapacity; }

private:
	mutable std::mutex fMutex;
	std::condition_variable fNotEmpty;
	std::vector<QueuedMessage> fRing;
	int32 fCapacity;
	int32 fHead = 0;
	int32 fCount = 0;
	bool fWaiting = false;
	bool fWakePending = false;
	bool fClosed = false;
};

}  // namespace platform

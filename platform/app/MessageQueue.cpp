// Fixed-capacity message ring of a looper; see MessageQueue.h.
#include "MessageQueue.h"

#include <Message.h>

#include <cstdio>

namespace platform {

MessageQueue::MessageQueue(int32 capacity)
	:
	fRing(capacity > 0 ? capacity : 1),
	fCapacity(capacity > 0 ? capacity : 1)
{
}

MessageQueue::~MessageQueue()
{
	Close();
}

status_t MessageQueue::Push(BMessage* message, int32 handlerToken)
{
	// The reader is woken with the lock held: once the message is in, the
	// looper may run, quit and destroy this queue as soon as the lock is
	// free, so nothing of the queue may be touched after it is released.
	std::lock_guard<std::mutex> lock(fMutex);
	if (fClosed)
		return B_BAD_PORT_ID;
	if (fCount == fCapacity)
		return B_WOULD_BLOCK;
	fRing[(fHead + fCount) % fCapacity] = {message, handlerToken};
	fCount++;
	if (fWaiting)
		fNotEmpty.notify_one();
	return B_OK;
}

status_t MessageQueue::Pop(QueuedMessage* entry)
{
	std::unique_lock<std::mutex> lock(fMutex);
	while (fCount == 0 && !fClosed && !fWakePending) {
		// What the looper printed leaves before it sleeps, also when
		// standard output is in blocks; nothing to write costs nothing.
		lock.unlock();
		fflush(stdout);
		lock.lock();
		if (fCount != 0 || fClosed || fWakePending)
			break;
		fWaiting = true;
		fNotEmpty.wait(lock);
		fWaiting = false;
	}
	if (fClosed)
		return B_BAD_PORT_ID;
	if (fWakePending) {
		fWakePending = false;
		return B_INTERRUPTED;
	}
	*entry = fRing[fHead];
	fRing[fHead] = {nullptr, -1};
	fHead = (fHead + 1) % fCapacity;
	fCount--;
	return B_OK;
}

void MessageQueue::Close()
{
	std::vector<BMessage*> dropped;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fClosed = true;
		for (int32 i = 0; i < fCount; i++) {
			QueuedMessage& slot = fRing[(fHead + i) % fCapacity];
			dropped.push_back(slot.message);
			slot = {nullptr, -1};
		}
		fCount = 0;
		// Under the lock, as in Push: the woken looper may destroy the queue.
		fNotEmpty.notify_all();
	}
	// Deleting outside the lock: a message's destructor may be arbitrary.
	for (BMessage* message : dropped)
		delete message;
}

bool MessageQueue::IsClosed() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fClosed;
}

void MessageQueue::Wake()
{
	std::lock_guard<std::mutex> lock(fMutex);
	fWakePending = true;
	fNotEmpty.notify_all();
}

int32 MessageQueue::Count() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fCount;
}

}  // namespace platform

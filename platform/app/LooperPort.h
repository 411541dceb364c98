// What a looper shares with the messengers that target it: the queue, the
// lock and a pointer back to the looper that is cleared when it goes. A
// messenger keeps the port alive, never the looper, so a message for a
// looper that has quit fails with B_BAD_PORT_ID instead of reaching freed
// memory.
//
// Threads: queue and lock are thread-safe themselves; `looper` is atomic
// and only a hint for Target() (valid while the looper is known to live).
#pragma once

#include <atomic>

#include "MessageQueue.h"
#include "OwnerLock.h"

class BHandler;
class BLooper;

namespace platform {

struct LooperPort {
	explicit LooperPort(int32 capacity) : queue(capacity) {}

	MessageQueue queue;
	OwnerLock lock;
	int32 looperToken = -1;
	std::atomic<BLooper*> looper{nullptr};
};

// The live handler with this token, or NULL (Handler.cpp).
BHandler* handler_for_token(int32 token);

}  // namespace platform

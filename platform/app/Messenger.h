// BMessenger: a handle on a handler in a looper of this process, to send it
// messages from any thread. It keeps the looper's shared port, never the
// looper itself, so sending to a looper that has quit fails with
// B_BAD_PORT_ID and never touches freed memory.
//
// Threads: a messenger is a value; copies may be used from any thread at
// once. Target() returns pointers that are only safe while the caller
// otherwise knows the looper is alive (or holds its lock via LockTarget).
#pragma once

#include <memory>

#include <SupportDefs.h>

class BHandler;
class BLooper;
class BMessage;

namespace platform {
struct LooperPort;
}

class BMessenger {
public:
	BMessenger();
	// Targets `handler` in its looper, or `looper` (its preferred handler)
	// when handler is NULL. B_BAD_VALUE when neither names a live target,
	// B_MISMATCHED_VALUES when handler does not belong to looper,
	// B_BAD_HANDLER when the handler has no looper yet.
	BMessenger(const BHandler* handler, const BLooper* looper = NULL, status_t* result = NULL);
	// Targets the running application of this process when its signature
	// matches; otherwise the messenger is invalid.
	explicit BMessenger(const char* signature, team_id team = -1, status_t* result = NULL);
	BMessenger(const BMessenger& other);
	BMessenger& operator=(const BMessenger& other);
	~BMessenger();

	bool IsValid() const;
	bool IsTargetLocal() const { return true; }
	// The target handler (NULL for the looper's preferred handler) and, when
	// asked, the looper; both NULL when the looper has gone.
	BHandler* Target(BLooper** looper) const;
	bool LockTarget() const;
	status_t LockTargetWithTimeout(bigtime_t timeout) const;

	status_t SendMessage(uint32 command) const;
	status_t SendMessage(BMessage* message) const;

	bool operator==(const BMessenger& other) const;
	bool operator!=(const BMessenger& other) const { return !(*this == other); }

private:
	std::shared_ptr<platform::LooperPort> fPort;
	int32 fHandlerToken;  // -1: the looper's preferred handler
};

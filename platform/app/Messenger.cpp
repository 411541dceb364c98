// BMessenger: sends through a looper's shared port; see Messenger.h.
#include "Messenger.h"

#include <cstring>
#include <new>

#include <Application.h>
#include <Looper.h>
#include <Message.h>

#include "LooperPort.h"

BMessenger::BMessenger()
	:
	fHandlerToken(-1)
{
}

BMessenger::BMessenger(const BHandler* handler, const BLooper* looper, status_t* result)
	:
	fHandlerToken(-1)
{
	status_t status = B_OK;
	if (handler != nullptr) {
		BLooper* owner = handler->Looper();
		if (owner == nullptr)
			status = B_BAD_HANDLER;
		else if (looper != nullptr && looper != owner)
			status = B_MISMATCHED_VALUES;
		else {
			fPort = owner->Port();
			fHandlerToken = handler->Token();
		}
	} else if (looper != nullptr) {
		fPort = looper->Port();
	} else {
		status = B_BAD_VALUE;
	}
	if (fPort && fPort->queue.IsClosed()) {
		fPort.reset();
		status = B_BAD_PORT_ID;
	}
	if (result != nullptr)
		*result = status;
}

BMessenger::BMessenger(const char* signature, team_id team, status_t* result)
	:
	fHandlerToken(-1)
{
	status_t status = B_BAD_VALUE;
	if (signature != nullptr && be_app != nullptr && strcasecmp(signature, be_app->Signature()) == 0
		&& (team < 0 || team == be_app->Team())) {
		fPort = be_app->Port();
		status = B_OK;
	}
	if (result != nullptr)
		*result = status;
}

BMessenger::BMessenger(const BMessenger& other) = default;
BMessenger& BMessenger::operator=(const BMessenger& other) = default;
BMessenger::~BMessenger() = default;

bool BMessenger::IsValid() const
{
	return fPort && !fPort->queue.IsClosed();
}

BHandler* BMessenger::Target(BLooper** looper) const
{
	BLooper* target = fPort ? fPort->looper.load() : nullptr;
	if (looper != nullptr)
		*looper = target;
	if (target == nullptr || fHandlerToken < 0)
		return nullptr;
	BHandler* handler = platform::handler_for_token(fHandlerToken);
	return handler != nullptr && handler->Looper() == target ? handler : nullptr;
}

bool BMessenger::LockTarget() const
{
	return LockTargetWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BMessenger::LockTargetWithTimeout(bigtime_t timeout) const
{
	if (!fPort)
		return B_BAD_VALUE;
	// The lock lives in the port, so waiting is safe even if the looper is
	// deleted meanwhile: its deletion abandons the lock and we fail.
	return fPort->lock.Lock(timeout);
}

status_t BMessenger::SendMessage(uint32 command) const
{
	BMessage message(command);
	return SendMessage(&message);
}

status_t BMessenger::SendMessage(BMessage* message) const
{
	if (message == nullptr)
		return B_BAD_VALUE;
	if (!fPort)
		return B_BAD_PORT_ID;
	BMessage* copy = new (std::nothrow) BMessage(*message);
	if (copy == nullptr)
		return B_NO_MEMORY;
	status_t status = fPort->queue.Push(copy, fHandlerToken);
	if (status != B_OK)
		delete copy;
	return status;
}

bool BMessenger::operator==(const BMessenger& other) const
{
	return fPort == other.fPort && fHandlerToken == other.fHandlerToken;
}

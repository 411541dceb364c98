// BHandler and the process-wide table of handler tokens.
#include "Handler.h"

#include <mutex>
#include <unordered_map>

#include "Looper.h"
#include "LooperPort.h"

namespace {

std::mutex gTokenLock;
// Never destroyed: threads still running while the process exits use it.
std::unordered_map<int32, BHandler*>& gHandlers = *new std::unordered_map<int32, BHandler*>;
int32 gNextToken = 1;

}  // namespace

namespace platform {

BHandler* handler_for_token(int32 token)
{
	std::lock_guard<std::mutex> lock(gTokenLock);
	auto it = gHandlers.find(token);
	return it != gHandlers.end() ? it->second : nullptr;
}

}  // namespace platform

BHandler::BHandler(const char* name)
	:
	fName(name != NULL ? name : ""),
	fLooper(nullptr),
	fNextHandler(nullptr)
{
	std::lock_guard<std::mutex> lock(gTokenLock);
	fToken = gNextToken++;
	gHandlers[fToken] = this;
}

BHandler::~BHandler()
{
	BLooper* looper = Looper();
	if (looper != nullptr && looper != this)
		looper->RemoveHandler(this);
	std::lock_guard<std::mutex> lock(gTokenLock);
	gHandlers.erase(fToken);
}

void BHandler::SetName(const char* name)
{
	fName = name != NULL ? name : "";
}

void BHandler::MessageReceived(BMessage* message)
{
	if (fNextHandler != nullptr)
		fNextHandler->MessageReceived(message);
}

bool BHandler::LockLooper()
{
	return LockLooperWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BHandler::LockLooperWithTimeout(bigtime_t timeout)
{
	BLooper* looper = Looper();
	if (looper == nullptr)
		return B_BAD_VALUE;
	status_t status = looper->LockWithTimeout(timeout);
	if (status != B_OK)
		return status;
	// The handler may have moved to another looper while we waited.
	if (Looper() != looper) {
		looper->Unlock();
		return B_MISMATCHED_VALUES;
	}
	return B_OK;
}

void BHandler::UnlockLooper()
{
	BLooper* looper = Looper();
	if (looper != nullptr)
		looper->Unlock();
}

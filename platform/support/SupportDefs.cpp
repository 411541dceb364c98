// Monotonic time and sleeping.
#include "SupportDefs.h"

#include <cerrno>
#include <ctime>

bigtime_t system_time()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return static_cast<bigtime_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

status_t snooze(bigtime_t microseconds)
{
	if (microseconds <= 0)
		return B_OK;
	timespec wait;
	wait.tv_sec = microseconds / 1000000;
	wait.tv_nsec = (microseconds % 1000000) * 1000;
	if (nanosleep(&wait, nullptr) != 0)
		return status_from_errno(errno);
	return B_OK;
}

// Threads as the programs see them: ids, priorities and waiting for a thread
// to end. A thread_id is the Linux thread id (gettid) of a thread started
// through spawn_thread or of a looper's thread.
#pragma once

#include "SupportDefs.h"

// Priorities are accepted and recorded; Linux scheduling does not follow them.
enum {
	B_LOW_PRIORITY = 5,
	B_NORMAL_PRIORITY = 10,
	B_DISPLAY_PRIORITY = 15,
	B_URGENT_DISPLAY_PRIORITY = 20,
	B_REAL_TIME_DISPLAY_PRIORITY = 100,
	B_URGENT_PRIORITY = 110,
	B_REAL_TIME_PRIORITY = 120,
};

typedef status_t (*thread_func)(void* data);

// Starts suspended until resume_thread, as the platform does.
thread_id spawn_thread(thread_func function, const char* name, int32 priority, void* data);
status_t resume_thread(thread_id thread);
// Waits for the thread to end and gives its exit value. Waiting for oneself
// fails with B_BAD_THREAD_ID instead of deadlocking.
status_t wait_for_thread(thread_id thread, status_t* returnValue);
thread_id find_thread(const char* name);  // NULL name: the calling thread

#ifndef B_INFINITE_TIMEOUT
#define B_INFINITE_TIMEOUT (9223372036854775807LL)
#endif

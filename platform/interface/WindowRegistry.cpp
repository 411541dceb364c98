// The set of live windows and the run-end hook that quits the running ones
// and waits for their threads.
#include "WindowRegistry.h"

#include <mutex>
#include <set>

#include <ApplicationHooks.h>
#include <Messenger.h>
#include <OS.h>
#include <Window.h>

namespace {

// Every window that exists, so the application can end the running ones
// before its Run returns. Never destroyed: window threads may still leave
// it while the process exits.
std::mutex gWindowsLock;
std::set<BWindow*>& gWindows = *new std::set<BWindow*>;

// Quits each window whose thread still runs and waits for that thread. A
// window that is already quitting on its own thread cannot be locked any
// more; then only its thread is waited for.
void end_running_windows()
{
	std::set<BWindow*> tried;
	for (;;) {
		BMessenger target;
		thread_id thread = -1;
		{
			std::lock_guard<std::mutex> lock(gWindowsLock);
			for (BWindow* window : gWindows) {
				if (tried.count(window) == 0 && window->Thread() >= 0) {
					tried.insert(window);
					target = BMessenger(window);
					thread = window->Thread();
					break;
				}
			}
		}
		if (thread < 0)
			return;
		BLooper* looper = NULL;
		if (thread != find_thread(NULL) && target.LockTarget()) {
			target.Target(&looper);
			if (looper != NULL)
				looper->Quit();  // from another thread: waits for the window's thread
		} else if (thread != find_thread(NULL)) {
			status_t ignored;
			wait_for_thread(thread, &ignored);
		}
	}
}

}  // namespace

namespace platform {

void register_window(BWindow* window)
{
	add_run_end_hook(end_running_windows);
	std::lock_guard<std::mutex> lock(gWindowsLock);
	gWindows.insert(window);
}

void unregister_window(BWindow* window)
{
	std::lock_guard<std::mutex> lock(gWindowsLock);
	gWindows.erase(window);
}

}  // namespace platform

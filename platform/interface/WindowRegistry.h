// The registry of every window that exists, so the application can end the
// running ones before its Run returns.
//
// Threads: any thread; one mutex guards the set. The registry is never
// destroyed, since window threads may still leave it while the process exits.
#pragma once

class BWindow;

namespace platform {

// Called by each window's constructor and destructor.
void register_window(BWindow* window);
void unregister_window(BWindow* window);

}  // namespace platform

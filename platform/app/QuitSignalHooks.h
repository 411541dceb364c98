// What else must hear of a quit signal (SIGTERM, SIGINT, SIGHUP). The
// application's signal thread posts B_QUIT_REQUESTED to be_app, but a
// thread of the application blocked in a pop-up menu's Go would never read
// it; the window kit registers a hook that dismisses open pop-up menus, so
// the blocked call returns and the quit request is handled.
#pragma once

namespace platform {

// Registers `hook` once. Any thread.
void add_quit_signal_hook(void (*hook)());

// Runs the hooks; called on the signal thread after the quit request was
// posted. Hooks must not block.
void run_quit_signal_hooks();

}  // namespace platform

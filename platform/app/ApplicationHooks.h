// Seams through which the kits above the app kit take part in an
// application's life without the app kit knowing their objects.
//
// Run-end hooks: when BApplication::Run's loop has ended, before Run
// returns, the window kit quits every window that still runs and waits for
// its thread, so that no window thread outlives main() and runs into the
// process's static destruction.
//
// Quit-signal hooks: the application's signal thread posts B_QUIT_REQUESTED
// to be_app for SIGTERM, SIGINT and SIGHUP; a thread of the application
// blocked in a pop-up menu's Go would never read it, so the window kit
// registers a hook that dismisses open pop-up menus.
#pragma once

namespace platform {

// Registers `hook` once (registering the same hook again does nothing).
// Any thread.
void add_run_end_hook(void (*hook)());
// Runs the run-end hooks in registration order. Called by BApplication::Run
// on the application's thread, without the application's lock held.
void run_end_hooks();

// Registers `hook` once. Any thread. Hooks must not block.
void add_quit_signal_hook(void (*hook)());
// Runs the quit-signal hooks; called on the signal thread after the quit
// request was posted.
void run_quit_signal_hooks();

}  // namespace platform

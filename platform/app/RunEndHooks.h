// What must end before BApplication::Run returns. Kits above the app kit
// (the window kit) register a hook here, because the app kit cannot know
// their objects: when the application's loop ends, every window that still
// runs is quit and its thread waited for, so that no window thread outlives
// main() and runs into the process's static destruction.
#pragma once

namespace platform {

// Registers `hook` once (registering the same hook again does nothing).
// Any thread.
void add_run_end_hook(void (*hook)());

// Runs the registered hooks in registration order. Called by
// BApplication::Run on the application's thread, without the
// application's lock held, after its loop has ended.
void run_end_hooks();

}  // namespace platform

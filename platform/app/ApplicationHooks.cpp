#include "ApplicationHooks.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// A set of hooks, run in registration order. Never destroyed: hooks may be
// registered or run from threads that outlive main.
class HookList {
public:
	void Add(void (*hook)())
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (std::find(fHooks.begin(), fHooks.end(), hook) == fHooks.end())
			fHooks.push_back(hook);
	}

	// Runs a copy, so a hook may register further hooks.
	void Run()
	{
		std::vector<void (*)()> hooks;
		{
			std::lock_guard<std::mutex> lock(fLock);
			hooks = fHooks;
		}
		for (void (*hook)() : hooks)
			hook();
	}

private:
	std::mutex fLock;
	std::vector<void (*)()> fHooks;
};

HookList& gRunEndHooks = *new HookList;
HookList& gQuitSignalHooks = *new HookList;

}  // namespace

void add_run_end_hook(void (*hook)())
{
	gRunEndHooks.Add(hook);
}

void run_end_hooks()
{
	gRunEndHooks.Run();
}

void add_quit_signal_hook(void (*hook)())
{
	gQuitSignalHooks.Add(hook);
}

void run_quit_signal_hooks()
{
	gQuitSignalHooks.Run();
}

}  // namespace platform

#include "QuitSignalHooks.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform {

namespace {

std::mutex gHooksLock;
// Never destroyed: the signal thread may run while the process exits.
std::vector<void (*)()>& gHooks = *new std::vector<void (*)()>;

}  // namespace

void add_quit_signal_hook(void (*hook)())
{
	std::lock_guard<std::mutex> lock(gHooksLock);
	if (std::find(gHooks.begin(), gHooks.end(), hook) == gHooks.end())
		gHooks.push_back(hook);
}

void run_quit_signal_hooks()
{
	std::vector<void (*)()> hooks;
	{
		std::lock_guard<std::mutex> lock(gHooksLock);
		hooks = gHooks;
	}
	for (void (*hook)() : hooks)
		hook();
}

}  // namespace platform

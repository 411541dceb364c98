#include "RunEndHooks.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform {

namespace {

std::mutex gHooksLock;
// Never destroyed: hooks may be registered from threads that outlive main.
std::vector<void (*)()>& gHooks = *new std::vector<void (*)()>;

}  // namespace

void add_run_end_hook(void (*hook)())
{
	std::lock_guard<std::mutex> lock(gHooksLock);
	if (std::find(gHooks.begin(), gHooks.end(), hook) == gHooks.end())
		gHooks.push_back(hook);
}

void run_end_hooks()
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

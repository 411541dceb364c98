// Loading libdecor on first use and looking up the calls the client-side
// decorations make.
#include "DecorCalls.h"

#include <dlfcn.h>

#include <mutex>

namespace platform::wayland {

namespace {

std::once_flag gLoadOnce;
DecorCalls gCalls;
bool gLoaded = false;
std::string gWhy;

template<typename Call>
bool find(void* library, const char* libraryName, const char* name, Call* call, std::string* why)
{
	*call = reinterpret_cast<Call>(dlsym(library, name));
	if (*call == nullptr && why->empty())
		*why = std::string(libraryName) + " has no " + name;
	return *call != nullptr;
}

void load()
{
	gLoaded = load_decor_calls("libdecor-0.so.0", &gCalls, &gWhy);
}

}  // namespace

bool load_decor_calls(const char* name, DecorCalls* calls, std::string* why)
{
	// Local: libdecor's plugins link libdecor themselves, and nothing else
	// of ours looks its symbols up.
	void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
	if (library == nullptr) {
		const char* error = dlerror();
		*why = std::string("libdecor cannot be loaded (") + (error != nullptr ? error : name) + ")";
		return false;
	}
	why->clear();
	bool all = true;
	auto look = [&](const char* call, auto* slot) {
		all = find(library, name, call, slot, why) && all;
	};
	look("libdecor_new", &calls->context_new);
	look("libdecor_decorate", &calls->decorate);
	look("libdecor_frame_unref", &calls->frame_unref);
	look("libdecor_frame_set_title", &calls->frame_set_title);
	look("libdecor_frame_set_app_id", &calls->frame_set_app_id);
	look("libdecor_frame_set_capabilities", &calls->frame_set_capabilities);
	look("libdecor_frame_unset_capabilities", &calls->frame_unset_capabilities);
	look("libdecor_frame_set_min_content_size", &calls->frame_set_min_content_size);
	look("libdecor_frame_set_max_content_size", &calls->frame_set_max_content_size);
	look("libdecor_frame_commit", &calls->frame_commit);
	look("libdecor_frame_map", &calls->frame_map);
	look("libdecor_state_new", &calls->state_new);
	look("libdecor_state_free", &calls->state_free);
	look("libdecor_configuration_get_content_size", &calls->configuration_get_content_size);
	look("libdecor_configuration_get_window_state", &calls->configuration_get_window_state);
	// Even a library that lacks a call stays loaded: unloading one that
	// has run its initialisers (GLib's type system, its threads) is not
	// safe, and ThreadSanitizer ends a process that unloads a library its
	// suppressions name.
	if (!all)
		return false;
	// The library stays loaded for the rest of the process: its plugin's
	// surfaces and threads live as long as the context.
	return true;
}

const DecorCalls* decor_calls(std::string* why)
{
	std::call_once(gLoadOnce, load);
	if (!gLoaded && why != nullptr)
		*why = gWhy;
	return gLoaded ? &gCalls : nullptr;
}

}  // namespace platform::wayland

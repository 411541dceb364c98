// Loading libdecor on first use and looking up the calls the client-side
// decorations make.
#include "DecorCalls.h"

#include <dlfcn.h>

#include <LibraryCalls.h>

namespace platform::wayland {

namespace {

CallsOnce<DecorCalls> gCalls;

bool load(DecorCalls* calls, std::string* why)
{
	return load_decor_calls("libdecor-0.so.0", calls, why);
}

}  // namespace

bool load_decor_calls(const char* name, DecorCalls* calls, std::string* why)
{
	// Local: libdecor's plugins link libdecor themselves, and nothing else
	// of ours looks its symbols up. Once loaded it stays: its plugin's
	// surfaces and threads live as long as the context.
	LibraryCalls library(name, "libdecor", RTLD_NOW | RTLD_LOCAL);
	auto look = [&](const char* call, auto* slot) { library.Find(call, slot); };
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
	return library.Done(why);
}

const DecorCalls* decor_calls(std::string* why)
{
	return gCalls.Get(load, why);
}

}  // namespace platform::wayland

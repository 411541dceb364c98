// The libdecor calls the client-side decorations make, loaded at the first
// window that needs them instead of linked: most compositors draw the
// decorations themselves, and a pop-up menu never has any, so most starts
// never need libdecor.
//
// Threads: decor_calls may be called from any thread; the table is filled
// once and never changes afterwards.
#pragma once

#include <libdecor.h>

#include <string>

namespace platform::wayland {

struct DecorCalls {
	// Each typed as the header declares it.
	decltype(&libdecor_new) context_new;
	decltype(&libdecor_decorate) decorate;
	decltype(&libdecor_frame_unref) frame_unref;
	decltype(&libdecor_frame_set_title) frame_set_title;
	decltype(&libdecor_frame_set_app_id) frame_set_app_id;
	decltype(&libdecor_frame_set_capabilities) frame_set_capabilities;
	decltype(&libdecor_frame_unset_capabilities) frame_unset_capabilities;
	decltype(&libdecor_frame_set_min_content_size) frame_set_min_content_size;
	decltype(&libdecor_frame_set_max_content_size) frame_set_max_content_size;
	decltype(&libdecor_frame_commit) frame_commit;
	decltype(&libdecor_frame_map) frame_map;
	decltype(&libdecor_state_new) state_new;
	decltype(&libdecor_state_free) state_free;
	decltype(&libdecor_configuration_get_content_size) configuration_get_content_size;
	decltype(&libdecor_configuration_get_window_state) configuration_get_window_state;
};

// The calls, or null when libdecor cannot be loaded; then `why` says why.
// libdecor is loaded once, at the first call.
const DecorCalls* decor_calls(std::string* why);

// Loads `library` and looks every call up into `calls`: false, with `why`
// naming what is missing, when it cannot be loaded or lacks a call. What
// decor_calls does once with libdecor; the tests point it at other names.
bool load_decor_calls(const char* library, DecorCalls* calls, std::string* why);

}  // namespace platform::wayland

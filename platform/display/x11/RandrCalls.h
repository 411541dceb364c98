// Internal: the RandR calls the X11 backend makes, looked up in libXrandr
// when the display's event thread starts, not linked. Linked, libXrandr and
// what it pulls in (libXrender, libXext) were mapped and relocated before
// main at every start; loaded here they load beside the building of the
// first window, and the window needs them only to find its monitor.
//
// Threads: randr_calls may be asked from any thread; the table is filled
// once and never changes afterwards.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <string>

namespace platform {

struct RandrCalls {
	Bool (*query_extension)(Display*, int* event_base, int* error_base);
	Status (*query_version)(Display*, int* major, int* minor);
	void (*select_input)(Display*, Window, int mask);
	int (*update_configuration)(XEvent*);
	XRRMonitorInfo* (*get_monitors)(Display*, Window, Bool get_active, int* count);
	void (*free_monitors)(XRRMonitorInfo*);
};

// Loads `library` (libXrandr's file name) into `calls`; false and the reason
// in `why` when it is missing or lacks a call.
bool load_randr_calls(const char* library, RandrCalls* calls, std::string* why);

// The process's table, loaded at the first ask; NULL (and `why`) when
// libXrandr cannot be loaded. The backend then treats the server as one
// without RandR: the screen keeps its first size and is one monitor.
const RandrCalls* randr_calls(std::string* why = nullptr);

}  // namespace platform

// The one entry of the Wayland backend's module (huemark-wayland.so), which
// the registrar the programs link (WaylandModule.cpp) calls once it knows
// this is a Wayland session. Neither side's other headers are the other's.
#pragma once

#include <string>

#include <SupportDefs.h>

namespace platform {
class Display;
}

#define HUEMARK_WAYLAND_MODULE_FILE "huemark-wayland.so"
#define HUEMARK_WAYLAND_ENTRY "huemark_wayland_open"
// Raised when the entry or what the programs export to the module changes,
// so a module of another build is refused with a reason, not a crash.
constexpr uint32 kWaylandModuleVersion = 1;

// Connects to the display WAYLAND_DISPLAY names, binds its globals and
// starts the backend's event thread: the new display, or NULL with *error
// saying why (the registrar's caller joins it to the other backends').
extern "C" typedef platform::Display* (*huemark_wayland_open_t)(uint32 version, std::string* error);

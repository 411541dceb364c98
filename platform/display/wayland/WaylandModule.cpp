// The Wayland backend's registrar, the only part of the backend a program
// links: it registers the "wayland" display backend, and its open loads the
// backend itself (the module huemark-wayland.so, with libwayland-client,
// libwayland-cursor and xkbcommon) only in a Wayland session, so a program
// on X11 maps none of them.
#include <cstdlib>
#include <string>
#include <vector>

#include <dlfcn.h>

#include <Display.h>
#include <Modules.h>

#include "WaylandModule.h"

namespace platform {

namespace {

// Runs once per process, under the display registry's lock (Display::TryGet).
Display* open_wayland_display(std::string* error)
{
	const char* name = getenv("WAYLAND_DISPLAY");
	if (name == NULL || name[0] == '\0')
		return NULL;	// not a Wayland session: say nothing, X11 is tried
	// The module stays loaded whatever happens next: a display it opened
	// lives as long as the process, and libwayland is not made to unload.
	std::vector<std::string> reasons;
	void* module = open_module(HUEMARK_WAYLAND_MODULE_FILE, "HUEMARK_WAYLAND_MODULE", &reasons);
	huemark_wayland_open_t open = NULL;
	if (module != NULL) {
		open = (huemark_wayland_open_t)dlsym(module, HUEMARK_WAYLAND_ENTRY);
		if (open == NULL) {
			const char* why = dlerror();
			reasons.push_back(why != NULL ? why : "the module has no " HUEMARK_WAYLAND_ENTRY);
		}
	}
	if (open == NULL) {
		std::string tried;
		for (const std::string& reason : reasons)
			tried += (tried.empty() ? "" : ", ") + reason;
		*error = std::string("cannot use Wayland display \"") + name + "\": the Wayland backend did not load ("
			+ tried + ")";
		return NULL;
	}
	return open(kWaylandModuleVersion, error);
}

// Above X11: in a Wayland session the native backend is the one meant, and
// X11 (XWayland) remains the fallback.
const DisplayBackend kWaylandBackend = {"wayland", 20, open_wayland_display};
const bool kRegistered = (register_display_backend(&kWaylandBackend), true);

}  // namespace

}  // namespace platform

// Named by the backend's link options (--undefined), so a program that links
// the backend's archive always takes this file and with it the registrar.
extern "C" void huemark_display_wayland_linked() {}

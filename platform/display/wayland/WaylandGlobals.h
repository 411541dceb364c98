// The Wayland globals the display backend binds: compositor, shm, seat,
// outputs and the shells. Binding them is all this file does; the backend
// owns the result and uses it only on its event thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <SupportDefs.h>

struct wl_compositor;
struct wl_data_device_manager;
struct wl_display;
struct wl_output;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct wl_subcompositor;
struct xdg_wm_base;
struct zwlr_layer_shell_v1;
struct zwp_primary_selection_device_manager_v1;
struct zxdg_decoration_manager_v1;
struct wp_fractional_scale_manager_v1;
struct wp_viewporter;

namespace platform::wayland {

struct Output {
	wl_output* output = NULL;
	uint32 name = 0;
	int32 width = 0;	// current mode, in pixels
	int32 height = 0;
	int32 scale = 1;
	struct Globals* globals = NULL;
};

struct Globals {
	wl_display* display = NULL;
	wl_registry* registry = NULL;
	wl_compositor* compositor = NULL;
	wl_subcompositor* subcompositor = NULL;
	wl_shm* shm = NULL;
	// The first seat, not yet bound (0: none).
	uint32 seatName = 0;
	uint32 seatVersion = 0;
	xdg_wm_base* wmBase = NULL;
	// Optional: the overlay layer for pop-ups (wlroots compositors, KWin)
	// and server-side decorations.
	zwlr_layer_shell_v1* layerShell = NULL;
	zxdg_decoration_manager_v1* decorations = NULL;
	// Optional: fractional scales (KWin, newer wlroots and GNOME); used only
	// when both are there.
	wp_fractional_scale_manager_v1* fractionalScale = NULL;
	wp_viewporter* viewporter = NULL;
	// Optional: the clipboard and the primary selection.
	wl_data_device_manager* dataDevices = NULL;
	zwp_primary_selection_device_manager_v1* primarySelections = NULL;
	// Heap-allocated so the output listeners keep a stable pointer.
	std::vector<Output*> outputs;
	// Called on the event thread when an output has told all of a change
	// (its done event), so windows can follow a new scale.
	std::function<void()> outputsChanged;
};

// Binds the globals of `display` and waits until the outputs have reported
// their modes. Fails, with a message, when a global we cannot do without is
// missing.
status_t bind_globals(wl_display* display, Globals* globals, std::string* error);

}  // namespace platform::wayland

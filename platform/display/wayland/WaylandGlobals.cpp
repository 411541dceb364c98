// Binding the Wayland globals the backend needs.
#include "WaylandGlobals.h"

#include <algorithm>
#include <cstring>

#include <wayland-client.h>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "primary-selection-unstable-v1-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace platform::wayland {

namespace {

void output_geometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
	const char*, int32_t)
{
}

void output_mode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t)
{
	Output* output = static_cast<Output*>(data);
	if (flags & WL_OUTPUT_MODE_CURRENT) {
		output->width = width;
		output->height = height;
	}
}

void output_done(void* data, wl_output*)
{
	Globals* globals = static_cast<Output*>(data)->globals;
	if (globals != NULL && globals->outputsChanged)
		globals->outputsChanged();
}

void output_scale(void* data, wl_output*, int32_t factor)
{
	static_cast<Output*>(data)->scale = factor;
}

void output_text(void*, wl_output*, const char*) {}

const wl_output_listener kOutputListener = {
	.geometry = output_geometry, .mode = output_mode, .done = output_done, .scale = output_scale,
	.name = output_text, .description = output_text};

void wm_base_ping(void*, xdg_wm_base* base, uint32_t serial)
{
	xdg_wm_base_pong(base, serial);
}

const xdg_wm_base_listener kWmBaseListener = {wm_base_ping};

void registry_global(void* data, wl_registry* registry, uint32_t name, const char* interface,
	uint32_t version)
{
	Globals* g = static_cast<Globals*>(data);
	auto bind = [&](const wl_interface* type, uint32_t wanted) {
		return wl_registry_bind(registry, name, type, std::min(version, wanted));
	};
	if (strcmp(interface, wl_compositor_interface.name) == 0) {
		g->compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
	} else if (strcmp(interface, wl_subcompositor_interface.name) == 0) {
		g->subcompositor = static_cast<wl_subcompositor*>(bind(&wl_subcompositor_interface, 1));
	} else if (strcmp(interface, wl_shm_interface.name) == 0) {
		g->shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
	} else if (strcmp(interface, wl_seat_interface.name) == 0 && g->seatName == 0) {
		// Bound by the backend, with its listener in place before the seat
		// announces its capabilities.
		g->seatName = name;
		g->seatVersion = std::min(version, 5u);
	} else if (strcmp(interface, wl_output_interface.name) == 0) {
		Output* output = new Output();
		output->name = name;
		output->globals = g;
		output->output = static_cast<wl_output*>(bind(&wl_output_interface, 2));
		wl_output_add_listener(output->output, &kOutputListener, output);
		g->outputs.push_back(output);
	} else if (strcmp(interface, xdg_wm_base_interface.name) == 0) {
		g->wmBase = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 2));
		xdg_wm_base_add_listener(g->wmBase, &kWmBaseListener, NULL);
	} else if (strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
		g->layerShell = static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 3));
	} else if (strcmp(interface, zxdg_decoration_manager_v1_interface.name) == 0) {
		g->decorations = static_cast<zxdg_decoration_manager_v1*>(
			bind(&zxdg_decoration_manager_v1_interface, 1));
	} else if (strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
		g->fractionalScale = static_cast<wp_fractional_scale_manager_v1*>(
			bind(&wp_fractional_scale_manager_v1_interface, 1));
	} else if (strcmp(interface, wp_viewporter_interface.name) == 0) {
		g->viewporter = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, 1));
	} else if (strcmp(interface, wl_data_device_manager_interface.name) == 0) {
		g->dataDevices = static_cast<wl_data_device_manager*>(
			bind(&wl_data_device_manager_interface, 3));
	} else if (strcmp(interface, zwp_primary_selection_device_manager_v1_interface.name) == 0) {
		g->primarySelections = static_cast<zwp_primary_selection_device_manager_v1*>(
			bind(&zwp_primary_selection_device_manager_v1_interface, 1));
	}
}

void registry_global_remove(void* data, wl_registry*, uint32_t name)
{
	Globals* g = static_cast<Globals*>(data);
	for (auto it = g->outputs.begin(); it != g->outputs.end(); ++it) {
		if ((*it)->name == name) {
			wl_output_destroy((*it)->output);
			delete *it;
			g->outputs.erase(it);
			return;
		}
	}
}

const wl_registry_listener kRegistryListener = {registry_global, registry_global_remove};

}  // namespace

status_t bind_globals(wl_display* display, Globals* g, std::string* error)
{
	g->display = display;
	g->registry = wl_display_get_registry(display);
	wl_registry_add_listener(g->registry, &kRegistryListener, g);
	// The first round trip announces the globals, the second delivers what
	// the bound outputs report of themselves.
	if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0) {
		*error = "the Wayland display closed the connection while it was being set up";
		return B_ERROR;
	}
	const char* missing = g->compositor == NULL ? "wl_compositor"
		: g->subcompositor == NULL ? "wl_subcompositor"
		: g->shm == NULL ? "wl_shm"
		: g->wmBase == NULL ? "xdg_wm_base"
		: NULL;
	if (missing != NULL) {
		*error = std::string("the Wayland display offers no ") + missing;
		return B_ERROR;
	}
	return B_OK;
}

}  // namespace platform::wayland

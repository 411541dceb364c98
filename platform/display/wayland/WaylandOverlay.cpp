// The overlay a pop-up lives on: a transparent surface over the output
// that learns where the pointer is and takes every click and key while a
// pop-up is shown.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <AppDefs.h>
#include <Message.h>

#include "WaylandDisplay.h"

namespace platform::wayland {

void WaylandDisplay::EnsureOverlay()
{
	if (fOverlay != NULL) {
		if (fOverlay->expires != 0)
			fOverlay->expires = system_time() + kOverlayLinger;
		return;
	}
	fOverlay = new Overlay();
	fOverlay->expires = system_time() + kOverlayLinger;
	fOverlay->surface = wl_compositor_create_surface(fGlobals->compositor);
	if (fGlobals->layerShell != NULL) {
		static const zwlr_layer_surface_v1_listener listener = {
			.configure = LayerConfigure, .closed = LayerClosed};
		fOverlay->layer = zwlr_layer_shell_v1_get_layer_surface(fGlobals->layerShell,
			fOverlay->surface, NULL, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "huemark-popup");
		zwlr_layer_surface_v1_add_listener(fOverlay->layer, &listener, this);
		zwlr_layer_surface_v1_set_anchor(fOverlay->layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP
			| ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT
			| ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
		zwlr_layer_surface_v1_set_exclusive_zone(fOverlay->layer, -1);
		zwlr_layer_surface_v1_set_keyboard_interactivity(fOverlay->layer,
			ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
	} else {
		// Without layer-shell (GNOME's compositor) a fullscreen toplevel
		// plays the overlay's part.
		static const xdg_surface_listener surfaceListener = {
			.configure = OverlaySurfaceConfigure};
		static const xdg_toplevel_listener toplevelListener = {
			.configure = OverlayToplevelConfigure, .close = OverlayToplevelClose,
			.configure_bounds = ToplevelBounds, .wm_capabilities = ToplevelCapabilities};
		fOverlay->xdgSurface = xdg_wm_base_get_xdg_surface(fGlobals->wmBase, fOverlay->surface);
		xdg_surface_add_listener(fOverlay->xdgSurface, &surfaceListener, this);
		fOverlay->toplevel = xdg_surface_get_toplevel(fOverlay->xdgSurface);
		xdg_toplevel_add_listener(fOverlay->toplevel, &toplevelListener, this);
		xdg_toplevel_set_app_id(fOverlay->toplevel, program_invocation_short_name);
		xdg_toplevel_set_fullscreen(fOverlay->toplevel, NULL);
	}
	wl_surface_commit(fOverlay->surface);
	// Until the overlay is configured, its size is the output's.
	wl_display_roundtrip(fDisplay);
}

void WaylandDisplay::OverlayConfigured(uint32 width, uint32 height)
{
	if (fOverlay == NULL)
		return;
	BRect fallback = OutputFrame();
	int32 w = width > 0 ? (int32)width : fallback.IntegerWidth() + 1;
	int32 h = height > 0 ? (int32)height : fallback.IntegerHeight() + 1;
	if (fOverlay->buffer == NULL || fOverlay->buffer->Width() != w || fOverlay->buffer->Height() != h) {
		delete fOverlay->buffer;
		// Fully transparent: the desktop stays visible under the menu.
		fOverlay->buffer = ShmBuffer::Create(fGlobals->shm, w, h, false);
		if (fOverlay->buffer != NULL)
			memset(fOverlay->buffer->Pixels(), 0, (size_t)w * h * 4);
	}
	fOverlay->width = w;
	fOverlay->height = h;
	fOverlay->configured = true;
	if (fOverlay->buffer != NULL) {
		wl_surface_attach(fOverlay->surface, fOverlay->buffer->Buffer(), 0, 0);
		wl_surface_damage(fOverlay->surface, 0, 0, w, h);
	}
	wl_surface_commit(fOverlay->surface);
}

void WaylandDisplay::LayerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial,
	uint32_t width, uint32_t height)
{
	zwlr_layer_surface_v1_ack_configure(layer, serial);
	static_cast<WaylandDisplay*>(data)->OverlayConfigured(width, height);
}

void WaylandDisplay::LayerClosed(void* data, zwlr_layer_surface_v1*)
{
	WaylandDisplay* self = static_cast<WaylandDisplay*>(data);
	if (self->fGrab != NULL)
		self->PostMouse(self->fGrab, B_MOUSE_DOWN, BPoint(-1, -1), BPoint(-1, -1),
			B_PRIMARY_MOUSE_BUTTON, 0);
}

void WaylandDisplay::OverlaySurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial)
{
	WaylandDisplay* self = static_cast<WaylandDisplay*>(data);
	xdg_surface_ack_configure(surface, serial);
	self->OverlayConfigured(self->fOverlayToplevelWidth, self->fOverlayToplevelHeight);
}

void WaylandDisplay::OverlayToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height,
	wl_array*)
{
	WaylandDisplay* self = static_cast<WaylandDisplay*>(data);
	self->fOverlayToplevelWidth = std::max(width, 0);
	self->fOverlayToplevelHeight = std::max(height, 0);
}

void WaylandDisplay::OverlayToplevelClose(void* data, xdg_toplevel* toplevel)
{
	LayerClosed(data, NULL);
}

void WaylandDisplay::RetireOverlay()
{
	if (fOverlay == NULL)
		return;
	if (fPointerSurface == fOverlay->surface)
		fPointerSurface = NULL;
	if (fKeyboardSurface == fOverlay->surface)
		fKeyboardSurface = NULL;
	if (fOverlay->layer != NULL)
		zwlr_layer_surface_v1_destroy(fOverlay->layer);
	if (fOverlay->toplevel != NULL)
		xdg_toplevel_destroy(fOverlay->toplevel);
	if (fOverlay->xdgSurface != NULL)
		xdg_surface_destroy(fOverlay->xdgSurface);
	wl_surface_destroy(fOverlay->surface);
	delete fOverlay->buffer;
	delete fOverlay;
	fOverlay = NULL;
	std::lock_guard<std::mutex> lock(fPointerLock);
	fPointerKnown = false;
	fPositionGuessed = false;
}

void WaylandDisplay::ExpireOverlay()
{
	if (fOverlay != NULL && fOverlay->expires != 0 && system_time() >= fOverlay->expires
		&& fGrab == NULL)
		RetireOverlay();
}

BRect WaylandDisplay::OutputFrame()
{
	for (wayland::Output* output : fGlobals->outputs) {
		if (output->width > 0 && output->height > 0) {
			int32 scale = std::max(output->scale, 1);
			return BRect(0, 0, output->width / scale - 1, output->height / scale - 1);
		}
	}
	return BRect(0, 0, 1279, 799);
}

BRect WaylandDisplay::ScreenFrameLocked()
{
	if (fOverlay != NULL && fOverlay->configured)
		return BRect(0, 0, fOverlay->width - 1, fOverlay->height - 1);
	return OutputFrame();
}

}  // namespace platform::wayland

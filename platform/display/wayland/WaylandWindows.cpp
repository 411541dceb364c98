// Wayland windows: toplevels and pop-up subsurfaces mapped and unmapped,
// their size limits, and their pixels presented from shared-memory buffers.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <AppDefs.h>
#include <Message.h>

#include "InterfaceScale.h"
#include "WaylandDisplay.h"

namespace platform::wayland {

void WaylandDisplay::Map(WaylandWindow* window)
{
	window->surface = wl_compositor_create_surface(fGlobals->compositor);
	wl_surface_set_user_data(window->surface, window);
	static const wl_surface_listener scaleListener = {.enter = SurfaceEnter, .leave = SurfaceLeave};
	wl_surface_add_listener(window->surface, &scaleListener, window);
	if (UsesViewport()) {
		window->viewport = wp_viewporter_get_viewport(fGlobals->viewporter, window->surface);
		if (fFixedScale <= 0) {
			static const wp_fractional_scale_v1_listener fractionalListener = {
				.preferred_scale = PreferredScale};
			window->fractional = wp_fractional_scale_manager_v1_get_fractional_scale(
				fGlobals->fractionalScale, window->surface);
			wp_fractional_scale_v1_add_listener(window->fractional, &fractionalListener, window);
		}
	}
	if (window->type == B_POPUP_MENU_WINDOW) {
		EnsureOverlay();
		fOverlay->expires = 0;
		window->subsurface = wl_subcompositor_get_subsurface(fGlobals->subcompositor,
			window->surface, fOverlay->surface);
		wl_subsurface_set_desync(window->subsurface);
		wl_subsurface_set_position(window->subsurface, (int32_t)window->frame.left,
			(int32_t)window->frame.top);
		window->configured = true;
		Commit(window, NULL);
		wl_surface_commit(fOverlay->surface);
		fGrab = window;
		return;
	}
	if (WantsClientDecorations(window) && EnsureDecorations()) {
		MapDecorated(window);
		return;
	}
	static const xdg_surface_listener surfaceListener = {.configure = SurfaceConfigure};
	static const xdg_toplevel_listener toplevelListener = {
		.configure = ToplevelConfigure, .close = ToplevelClose,
		.configure_bounds = ToplevelBounds, .wm_capabilities = ToplevelCapabilities};
	window->xdgSurface = xdg_wm_base_get_xdg_surface(fGlobals->wmBase, window->surface);
	xdg_surface_add_listener(window->xdgSurface, &surfaceListener, window);
	window->toplevel = xdg_surface_get_toplevel(window->xdgSurface);
	xdg_toplevel_add_listener(window->toplevel, &toplevelListener, window);
	xdg_toplevel_set_title(window->toplevel, window->title.c_str());
	xdg_toplevel_set_app_id(window->toplevel, program_invocation_short_name);
	SendSizeLimits(window);
	if (fGlobals->decorations != NULL && window->type != B_BORDERED_WINDOW) {
		window->decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(
			fGlobals->decorations, window->toplevel);
		static const zxdg_toplevel_decoration_v1_listener decorationListener = {
			.configure = DecorationConfigure};
		zxdg_toplevel_decoration_v1_add_listener(window->decoration, &decorationListener, window);
		zxdg_toplevel_decoration_v1_set_mode(window->decoration,
			ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
	}
	// The first commit carries no buffer; the compositor answers with a
	// configure, after which the window's pixels are attached.
	wl_surface_commit(window->surface);
}

void WaylandDisplay::Unmap(WaylandWindow* window)
{
	if (fGrab == window) {
		fGrab = NULL;
		RetireOverlay();
	}
	if (fPointerSurface != NULL && fPointerSurface == window->surface)
		fPointerSurface = NULL;
	if (fKeyboardSurface != NULL && fKeyboardSurface == window->surface)
		fKeyboardSurface = NULL;
	UnmapDecorated(window);
	if (window->decoration != NULL)
		zxdg_toplevel_decoration_v1_destroy(window->decoration);
	if (window->toplevel != NULL)
		xdg_toplevel_destroy(window->toplevel);
	if (window->xdgSurface != NULL)
		xdg_surface_destroy(window->xdgSurface);
	if (window->subsurface != NULL)
		wl_subsurface_destroy(window->subsurface);
	if (window->fractional != NULL)
		wp_fractional_scale_v1_destroy(window->fractional);
	if (window->viewport != NULL)
		wp_viewport_destroy(window->viewport);
	window->fractional = NULL;
	window->viewport = NULL;
	if (window->surface != NULL)
		wl_surface_destroy(window->surface);
	for (ShmBuffer* buffer : window->buffers)
		delete buffer;
	window->buffers.clear();
	window->decoration = NULL;
	window->toplevel = NULL;
	window->xdgSurface = NULL;
	window->subsurface = NULL;
	window->surface = NULL;
	window->configured = false;
	window->outputs.clear();
	if (fOverlay != NULL)
		wl_surface_commit(fOverlay->surface);
	wl_display_flush(fDisplay);
}

void WaylandDisplay::SendSizeLimits(WaylandWindow* window)
{
	if (window->decorated != NULL) {
		SendDecoratedSizeLimits(window);
		return;
	}
	if (window->toplevel == NULL)
		return;
	xdg_toplevel_set_min_size(window->toplevel, (int32_t)window->minWidth + 1,
		(int32_t)window->minHeight + 1);
	int32_t maxW = window->maxWidth >= 32766 ? 0 : (int32_t)window->maxWidth + 1;
	int32_t maxH = window->maxHeight >= 32766 ? 0 : (int32_t)window->maxHeight + 1;
	xdg_toplevel_set_max_size(window->toplevel, maxW, maxH);
}

void WaylandDisplay::Commit(WaylandWindow* window, const std::vector<BRect>* rects)
{
	if (window->surface == NULL || !window->configured)
		return;
	std::lock_guard<std::mutex> lock(window->fLock);
	int32 width = window->fWidth, height = window->fHeight;
	if (width <= 0 || height <= 0)
		return;
	ShmBuffer* target = NULL;
	for (auto it = window->buffers.begin(); it != window->buffers.end();) {
		ShmBuffer* buffer = *it;
		if (!buffer->Busy() && (buffer->Width() != width || buffer->Height() != height)) {
			delete buffer;
			it = window->buffers.erase(it);
			continue;
		}
		if (!buffer->Busy() && target == NULL)
			target = buffer;
		++it;
	}
	if (target == NULL) {
		target = ShmBuffer::Create(fGlobals->shm, width, height, true);
		if (target == NULL)
			return;
		window->buffers.push_back(target);
	}
	memcpy(target->Pixels(), window->fPixels.data(), (size_t)width * height * 4);
	// The front buffer holds what was drawn last, which after a change of
	// scale may still be at the old one. Through a viewport it is shown at
	// the logical size it was drawn for; else a buffer must be a whole
	// multiple of the scale it is shown at.
	if (window->viewport != NULL) {
		float drawn = window->fPixelScale > 0 ? window->fPixelScale : 1;
		wl_surface_set_buffer_scale(window->surface, 1);
		wp_viewport_set_destination(window->viewport, std::max<int32_t>(1, (int32_t)std::lround(width / drawn)),
			std::max<int32_t>(1, (int32_t)std::lround(height / drawn)));
	} else {
		int32 scale = std::max<int32>(1, (int32)std::lround(window->fPixelScale));
		if (width % scale != 0 || height % scale != 0)
			scale = 1;
		wl_surface_set_buffer_scale(window->surface, scale);
	}
	wl_surface_attach(window->surface, target->Buffer(), 0, 0);
	target->MarkBusy();
	if (rects == NULL || wl_surface_get_version(window->surface) < 4) {
		wl_surface_damage(window->surface, 0, 0, width, height);
	} else {
		for (const BRect& r : *rects)
			wl_surface_damage_buffer(window->surface, (int32_t)r.left, (int32_t)r.top,
				r.IntegerWidth() + 1, r.IntegerHeight() + 1);
	}
	wl_surface_commit(window->surface);
}

void WaylandDisplay::SurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial)
{
	WaylandWindow* window = static_cast<WaylandWindow*>(data);
	WaylandDisplay* self = window->display;
	xdg_surface_ack_configure(surface, serial);
	int32 width = window->configuredWidth, height = window->configuredHeight;
	if (width > 0 && height > 0
		&& (width != window->frame.IntegerWidth() + 1 || height != window->frame.IntegerHeight() + 1)) {
		BRect frame = window->frame;
		frame.right = frame.left + width - 1;
		frame.bottom = frame.top + height - 1;
		window->frame = frame;
		self->PostFrame(window, frame);
	}
	window->configured = true;
	self->Commit(window, NULL);
}

void WaylandDisplay::ToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height,
	wl_array* states)
{
	WaylandWindow* window = static_cast<WaylandWindow*>(data);
	WaylandDisplay* self = window->display;
	window->configuredWidth = width;
	window->configuredHeight = height;
	bool activated = false;
	const uint32_t* state = static_cast<const uint32_t*>(states->data);
	for (size_t i = 0; i < states->size / sizeof(uint32_t); i++)
		if (state[i] == XDG_TOPLEVEL_STATE_ACTIVATED)
			activated = true;
	if (activated != window->activated) {
		window->activated = activated;
		self->PostActivated(window, activated);
	}
}

void WaylandDisplay::ToplevelClose(void* data, xdg_toplevel*)
{
	WaylandWindow* window = static_cast<WaylandWindow*>(data);
	if ((window->flags & B_NOT_CLOSABLE) == 0)
		window->display->PostSimple(window, B_QUIT_REQUESTED);
}

float WaylandDisplay::Scale()
{
	float scale = 1;
	Call([&] { scale = DefaultScaleLocked(); });
	return (float)scale;
}

bool WaylandDisplay::UsesViewport() const
{
	return fGlobals->viewporter != NULL && (fGlobals->fractionalScale != NULL || fFixedScale > 0);
}

float WaylandDisplay::DefaultScaleLocked()
{
	if (fFixedScale > 0)
		return UsesViewport() ? fFixedScale : std::max(1.0f, std::round(fFixedScale));
	int32 scale = 1;
	for (wayland::Output* output : fGlobals->outputs)
		scale = std::max(scale, output->scale);
	return (float)scale;
}

void WaylandDisplay::UpdateScale(WaylandWindow* window)
{
	// A window told its scale by the compositor follows only that.
	if (window->fractional != NULL)
		return;
	float scale = 0;
	if (fFixedScale > 0) {
		scale = DefaultScaleLocked();
	} else {
		for (wayland::Output* output : fGlobals->outputs)
			if (std::find(window->outputs.begin(), window->outputs.end(), output->output)
				!= window->outputs.end())
				scale = std::max(scale, (float)output->scale);
		if (scale == 0)
			return;	// on no output we know: keep drawing as before
	}
	if (scale == window->scale.load())
		return;
	window->scale = scale;
	PostSimple(window, kMsgDisplayScaleChanged);
}

// The scale in 120ths, snapped to the quarters the renderer draws at.
void WaylandDisplay::PreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale)
{
	WaylandWindow* window = static_cast<WaylandWindow*>(data);
	float snapped = snap_scale(scale / 120.0);
	if (snapped == window->scale.load())
		return;
	window->scale = snapped;
	window->display->PostSimple(window, kMsgDisplayScaleChanged);
}

void WaylandDisplay::SurfaceEnter(void* data, wl_surface*, wl_output* output)
{
	WaylandWindow* window = static_cast<WaylandWindow*>(data);
	if (std::find(window->outputs.begin(), window->outputs.end(), output) == window->outputs.end())
		window->outputs.push_back(output);
	window->display->UpdateScale(window);
}

void WaylandDisplay::SurfaceLeave(void* data, wl_surface*, wl_output* output)
{
	WaylandWindow* window = static_cast<WaylandWindow*>(data);
	window->outputs.erase(std::remove(window->outputs.begin(), window->outputs.end(), output),
		window->outputs.end());
	window->display->UpdateScale(window);
}

WaylandWindow* WaylandDisplay::WindowOf(wl_surface* surface)
{
	if (surface == NULL)
		return NULL;
	for (WaylandWindow* w : fWindows)
		if (w->surface == surface)
			return w;
	return NULL;
}

}  // namespace platform::wayland

// Client-side decorations through libdecor, for compositors that draw none:
// those without xdg-decoration (GNOME's, weston) and those that answer our
// request for server-side decorations with client-side mode. libdecor
// makes the xdg_toplevel of our surface and draws the title bar and
// borders around it in surfaces of its own (its plugin: Debian's cairo
// one), moves and resizes the window through them, and tells us the size
// of the content, which stays our surface and the window's frame.
//
// Threads: libdecor and its plugin use the connection's default queue, the
// one the event thread dispatches, so their events and our callbacks below
// all run on the event thread, inside our own dispatch. libdecor_dispatch,
// which would poll and read the connection itself, is never called.
//
// libdecor itself is loaded at the first window that needs it (DecorCalls.h);
// every call below but EnsureDecorations' runs after that found it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <AppDefs.h>
#include <Message.h>

#include "DecorCalls.h"
#include "WaylandDisplay.h"

namespace platform::wayland {

namespace {

void decorations_error(libdecor*, libdecor_error, const char* message)
{
	fprintf(stderr, "%s: window decorations: %s\n", program_invocation_short_name, message);
}

// The interfaces have reserved members for later versions, left empty.
libdecor_interface make_decorations_interface()
{
	libdecor_interface iface = {};
	iface.error = decorations_error;
	return iface;
}

libdecor_interface kDecorationsInterface = make_decorations_interface();

const DecorCalls* decor()
{
	return decor_calls(NULL);
}

}  // namespace

bool WaylandDisplay::WantsClientDecorations(WaylandWindow* window) const
{
	if (window->type == B_BORDERED_WINDOW)
		return false;
	return fGlobals->decorations == NULL || window->refusedServerSide;
}

bool WaylandDisplay::EnsureDecorations()
{
	if (fDecorations == NULL && !fDecorationsFailed) {
		std::string why;
		if (decor_calls(&why) == NULL) {
			// Said once: the windows are plain toplevels without a title
			// bar, as where libdecor cannot be set up.
			fprintf(stderr, "%s: window decorations not drawn: %s\n", program_invocation_short_name,
				why.c_str());
			fDecorationsFailed = true;
			return false;
		}
		fDecorations = decor()->context_new(fDisplay, &kDecorationsInterface);
		fDecorationsFailed = fDecorations == NULL;
	}
	return fDecorations != NULL;
}

void WaylandDisplay::MapDecorated(WaylandWindow* window)
{
	static libdecor_frame_interface frameInterface = [] {
		libdecor_frame_interface iface = {};
		iface.configure = DecoratedConfigure;
		iface.close = DecoratedClose;
		iface.commit = DecoratedCommit;
		iface.dismiss_popup = DecoratedDismissPopup;
		return iface;
	}();
	window->decorated = decor()->decorate(fDecorations, window->surface, &frameInterface, window);
	decor()->frame_set_title(window->decorated, window->title.c_str());
	decor()->frame_set_app_id(window->decorated, program_invocation_short_name);
	if ((window->flags & B_NOT_CLOSABLE) != 0)
		decor()->frame_unset_capabilities(window->decorated, LIBDECOR_ACTION_CLOSE);
	SendSizeLimits(window);
	// The first commit carries no buffer, as for a plain toplevel; the
	// window's pixels follow the first configure.
	decor()->frame_map(window->decorated);
}

void WaylandDisplay::UnmapDecorated(WaylandWindow* window)
{
	if (window->decorated == NULL)
		return;
	decor()->frame_unref(window->decorated);
	window->decorated = NULL;
}

void WaylandDisplay::SetDecoratedTitle(WaylandWindow* window)
{
	if (window->decorated != NULL)
		decor()->frame_set_title(window->decorated, window->title.c_str());
}

void WaylandDisplay::SendDecoratedSizeLimits(WaylandWindow* window)
{
	int32 minWidth = (int32)window->minWidth + 1, minHeight = (int32)window->minHeight + 1;
	int32 maxWidth = window->maxWidth >= 32766 ? 0 : (int32)window->maxWidth + 1;
	int32 maxHeight = window->maxHeight >= 32766 ? 0 : (int32)window->maxHeight + 1;
	decor()->frame_set_min_content_size(window->decorated, minWidth, minHeight);
	decor()->frame_set_max_content_size(window->decorated, maxWidth, maxHeight);
	// A window of one size has no border to drag.
	if (minWidth == maxWidth && minHeight == maxHeight)
		decor()->frame_unset_capabilities(window->decorated, LIBDECOR_ACTION_RESIZE);
	else
		decor()->frame_set_capabilities(window->decorated, LIBDECOR_ACTION_RESIZE);
}

void WaylandDisplay::DecoratedConfigure(libdecor_frame* frame, libdecor_configuration* configuration,
	void* data)
{
	WaylandWindow* window = static_cast<WaylandWindow*>(data);
	WaylandDisplay* self = window->display;
	int width = 0, height = 0;
	if (!decor()->configuration_get_content_size(configuration, frame, &width, &height)) {
		// The compositor leaves the size to us: the window kit's.
		width = window->frame.IntegerWidth() + 1;
		height = window->frame.IntegerHeight() + 1;
	}
	libdecor_state* state = decor()->state_new(width, height);
	decor()->frame_commit(frame, state, configuration);
	decor()->state_free(state);

	libdecor_window_state windowState = LIBDECOR_WINDOW_STATE_NONE;
	if (decor()->configuration_get_window_state(configuration, &windowState)) {
		bool activated = (windowState & LIBDECOR_WINDOW_STATE_ACTIVE) != 0;
		if (activated != window->activated) {
			window->activated = activated;
			self->PostActivated(window, activated);
		}
	}
	if (width != window->frame.IntegerWidth() + 1 || height != window->frame.IntegerHeight() + 1) {
		BRect resized = window->frame;
		resized.right = resized.left + width - 1;
		resized.bottom = resized.top + height - 1;
		window->frame = resized;
		self->PostFrame(window, resized);
	}
	window->configured = true;
	self->Commit(window, NULL);
}

void WaylandDisplay::DecoratedClose(libdecor_frame*, void* data)
{
	// The close box: as the compositor's own close does.
	ToplevelClose(data, NULL);
}

void WaylandDisplay::DecoratedCommit(libdecor_frame*, void* data)
{
	WaylandWindow* window = static_cast<WaylandWindow*>(data);
	if (window->surface != NULL)
		wl_surface_commit(window->surface);
}

void WaylandDisplay::DecorationConfigure(void* data, zxdg_toplevel_decoration_v1*, uint32_t mode)
{
	WaylandWindow* window = static_cast<WaylandWindow*>(data);
	WaylandDisplay* self = window->display;
	if (mode != ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE || window->refusedServerSide)
		return;
	// The compositor wants us to draw the decorations after all: the window
	// is made again, through libdecor, once this dispatch is over (its
	// objects must not go while their events are being delivered).
	window->refusedServerSide = true;
	self->Post([self, window] {
		bool present = std::find(self->fWindows.begin(), self->fWindows.end(), window)
			!= self->fWindows.end();
		if (!present || !window->visible || window->decoration == NULL
			|| !self->EnsureDecorations())
			return;
		self->Unmap(window);
		self->Map(window);
		wl_display_flush(self->fDisplay);
	});
}

}  // namespace platform::wayland

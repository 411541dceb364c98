// The native Wayland display: one connection per process and one event
// thread that makes every libwayland call. Other threads hand it work
// through a queue and wake it through a pipe, as in the X11 backend.
//
// Windows are xdg_toplevels with server-side decorations where the
// compositor offers them. Wayland gives a client neither the global pointer
// position nor a grab, so a pop-up menu lives on an overlay: a transparent
// surface over the whole output (a layer-shell overlay where the compositor
// has layer-shell, a fullscreen toplevel elsewhere) that takes the keyboard
// and every click. The pointer's entry into the overlay tells where it is;
// the menu is a subsurface of the overlay placed there, and a click beside
// it lands on the overlay and goes to the menu as a press outside it, as
// the X11 pointer grab does.
//
// Coordinates: Wayland never tells a toplevel where it is, so a window's
// screen frame is the one the window kit asked for; the overlay's surface
// coordinates are the output's, and those are the pop-up's screen
// coordinates.
//
// Threads and locks:
// - Only the event thread touches the connection, the protocol objects and
//   the WaylandWindow fields below.
// - fQueueLock guards fQueue; synchronous requests wait for their result,
//   and the event thread runs them inline.
// - fPointerLock guards the pointer's last known position, which callers of
//   GetPointer wait for.
#include <Display.h>

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <thread>

#include <AppDefs.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <OS.h>

#include <wayland-client.h>
#include <wayland-cursor.h>

#include "Keyboard.h"
#include "ShmBuffer.h"
#include "WaylandGlobals.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace platform {

namespace {

using wayland::Globals;
using wayland::Keyboard;
using wayland::ShmBuffer;

// How long GetPointer waits for the compositor to say where the pointer is
// once the overlay is up; compositors tell at once when the overlay maps
// under the pointer, so this only bounds a compositor that waits for the
// next motion.
constexpr auto kPointerWait = std::chrono::milliseconds(500);
// An overlay raised only to learn the pointer goes away if no pop-up
// follows within this time, so it cannot swallow the desktop's input.
constexpr bigtime_t kOverlayLinger = 2000000;

class WaylandDisplay;

struct WaylandWindow : DisplayWindow {
	using DisplayWindow::DisplayWindow;
	WaylandDisplay* display = NULL;
	// Event thread only.
	wl_surface* surface = NULL;
	xdg_surface* xdgSurface = NULL;
	xdg_toplevel* toplevel = NULL;
	zxdg_toplevel_decoration_v1* decoration = NULL;
	wl_subsurface* subsurface = NULL;
	bool configured = false;
	bool activated = false;
	int32 configuredWidth = 0;
	int32 configuredHeight = 0;
	std::vector<ShmBuffer*> buffers;
};

// The transparent surface a pop-up lives on.
struct Overlay {
	wl_surface* surface = NULL;
	zwlr_layer_surface_v1* layer = NULL;
	xdg_surface* xdgSurface = NULL;
	xdg_toplevel* toplevel = NULL;
	ShmBuffer* buffer = NULL;
	int32 width = 0;
	int32 height = 0;
	bool configured = false;
	bigtime_t expires = 0;	// 0 while a pop-up uses it
};

uint32 button_bit(uint32 button)
{
	switch (button) {
		case BTN_LEFT: return B_PRIMARY_MOUSE_BUTTON;
		case BTN_RIGHT: return B_SECONDARY_MOUSE_BUTTON;
		case BTN_MIDDLE: return B_TERTIARY_MOUSE_BUTTON;
		default: return 0;
	}
}

class WaylandDisplay : public Display {
public:
	WaylandDisplay(wl_display* display, Globals* globals)
		: fDisplay(display), fGlobals(globals)
	{
		if (pipe2(fWake, O_CLOEXEC) != 0)
			fWake[0] = fWake[1] = -1;
		fRepeatTimer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
		if (fGlobals->seatName != 0) {
			static const wl_seat_listener seatListener = {
				.capabilities = SeatCapabilities, .name = SeatName};
			fSeat = static_cast<wl_seat*>(wl_registry_bind(fGlobals->registry, fGlobals->seatName,
				&wl_seat_interface, fGlobals->seatVersion));
			wl_seat_add_listener(fSeat, &seatListener, this);
		}
		fCursorTheme = wl_cursor_theme_load(NULL, 24, fGlobals->shm);
		fCursorSurface = wl_compositor_create_surface(fGlobals->compositor);
		// The seat's capabilities arrive before the event thread runs.
		wl_display_roundtrip(fDisplay);
		std::thread([this] { EventLoop(); }).detach();
	}

	const char* Name() const override { return "wayland"; }

	DisplayWindow* CreateWindow(BLooper* owner, BRect frame, const char* title, window_type type,
		uint32 flags) override
	{
		WaylandWindow* window = new WaylandWindow(owner, frame, title, type, flags);
		window->display = this;
		Call([&] { fWindows.push_back(window); });
		return window;
	}

	void DestroyWindow(DisplayWindow* base) override
	{
		WaylandWindow* window = static_cast<WaylandWindow*>(base);
		Call([&] {
			Unmap(window);
			fWindows.erase(std::remove(fWindows.begin(), fWindows.end(), window), fWindows.end());
		});
		delete window;
	}

	void SetVisible(DisplayWindow* base, bool visible) override
	{
		WaylandWindow* window = static_cast<WaylandWindow*>(base);
		Call([&] {
			if (visible == window->visible)
				return;
			window->visible = visible;
			if (visible) {
				window->everShown = true;
				Map(window);
			} else {
				Unmap(window);
			}
			wl_display_flush(fDisplay);
		});
	}

	void SetFrame(DisplayWindow* base, BRect frame) override
	{
		WaylandWindow* window = static_cast<WaylandWindow*>(base);
		Call([&] {
			window->frame = frame;
			if (window->subsurface != NULL && fOverlay != NULL) {
				wl_subsurface_set_position(window->subsurface, (int32_t)frame.left,
					(int32_t)frame.top);
				wl_surface_commit(fOverlay->surface);
			}
			SendSizeLimits(window);
			wl_display_flush(fDisplay);
		});
	}

	void SetTitle(DisplayWindow* base, const char* title) override
	{
		WaylandWindow* window = static_cast<WaylandWindow*>(base);
		std::string copy = title;
		Call([&] {
			window->title = copy;
			if (window->toplevel != NULL)
				xdg_toplevel_set_title(window->toplevel, copy.c_str());
			wl_display_flush(fDisplay);
		});
	}

	void SetSizeLimits(DisplayWindow* base, float minWidth, float maxWidth, float minHeight,
		float maxHeight) override
	{
		WaylandWindow* window = static_cast<WaylandWindow*>(base);
		Call([&] {
			window->minWidth = minWidth;
			window->maxWidth = maxWidth;
			window->minHeight = minHeight;
			window->maxHeight = maxHeight;
			SendSizeLimits(window);
			wl_display_flush(fDisplay);
		});
	}

	void Activate(DisplayWindow* base) override
	{
		// Wayland leaves activation to the compositor; a client without an
		// activation token from the user's action cannot take the focus.
	}

	BRect ScreenFrame() override
	{
		BRect frame;
		Call([&] { frame = ScreenFrameLocked(); });
		return frame;
	}

	status_t GetPointer(BPoint* where, uint32* buttons) override
	{
		bool known = false;
		BRect screen;
		Call([&] {
			if (fPointerSurface != NULL) {
				known = true;
				return;
			}
			EnsureOverlay();
			screen = ScreenFrameLocked();
		});
		std::unique_lock<std::mutex> lock(fPointerLock);
		if (!known) {
			fPointerCondition.wait_for(lock, kPointerWait, [&] { return fPointerKnown; });
			if (!fPointerKnown) {
				// Nothing said where the pointer is yet: the middle of the
				// output, and the menu follows the pointer once it enters
				// the overlay (see PointerEnter).
				*where = BPoint(floorf((screen.left + screen.right) / 2),
					floorf((screen.top + screen.bottom) / 2));
				*buttons = fButtons;
				fPositionGuessed = true;
				return B_OK;
			}
		}
		*where = fPointer;
		*buttons = fButtons;
		return B_OK;
	}

	std::vector<DisplayWindow*> Windows() override
	{
		std::vector<DisplayWindow*> list;
		Call([&] { list.assign(fWindows.rbegin(), fWindows.rend()); });
		return list;
	}

	void VisitWindows(const std::function<void(DisplayWindow*)>& visit) override
	{
		Call([&] {
			for (auto it = fWindows.rbegin(); it != fWindows.rend(); ++it)
				visit(*it);
		});
	}

protected:
	void ShowFrame(DisplayWindow* base, const std::vector<BRect>& rects) override
	{
		WaylandWindow* window = static_cast<WaylandWindow*>(base);
		std::vector<BRect> copy = rects;
		Post([this, window, copy] {
			if (std::find(fWindows.begin(), fWindows.end(), window) == fWindows.end())
				return;
			Commit(window, &copy);
			wl_display_flush(fDisplay);
		});
	}

private:
	// --- the request queue ----------------------------------------------

	void Post(std::function<void()> work)
	{
		{
			std::lock_guard<std::mutex> lock(fQueueLock);
			fQueue.push_back(std::move(work));
		}
		char byte = 1;
		while (write(fWake[1], &byte, 1) < 0 && errno == EINTR) {
		}
	}

	void Call(const std::function<void()>& work)
	{
		if (std::this_thread::get_id() == fEventThread.load()) {
			work();
			return;
		}
		std::promise<void> done;
		Post([&] {
			work();
			done.set_value();
		});
		done.get_future().wait();
	}

	void EventLoop()
	{
		fEventThread.store(std::this_thread::get_id());
		int fd = wl_display_get_fd(fDisplay);
		for (;;) {
			std::deque<std::function<void()>> work;
			{
				std::lock_guard<std::mutex> lock(fQueueLock);
				work.swap(fQueue);
			}
			for (auto& item : work)
				item();
			ExpireOverlay();
			while (wl_display_prepare_read(fDisplay) != 0)
				wl_display_dispatch_pending(fDisplay);
			if (wl_display_flush(fDisplay) < 0 && errno != EAGAIN)
				ConnectionLost();
			bool pending;
			{
				std::lock_guard<std::mutex> lock(fQueueLock);
				pending = !fQueue.empty();
			}
			if (pending) {
				wl_display_cancel_read(fDisplay);
				continue;
			}
			pollfd fds[3] = {{fd, POLLIN, 0}, {fWake[0], POLLIN, 0}, {fRepeatTimer, POLLIN, 0}};
			int timeout = -1;
			if (fOverlay != NULL && fOverlay->expires != 0)
				timeout = (int)std::max<bigtime_t>(0, (fOverlay->expires - system_time()) / 1000 + 1);
			if (poll(fds, 3, timeout) < 0 && errno != EINTR) {
				wl_display_cancel_read(fDisplay);
				continue;
			}
			if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
				if (wl_display_read_events(fDisplay) < 0)
					ConnectionLost();
			} else {
				wl_display_cancel_read(fDisplay);
			}
			if (wl_display_dispatch_pending(fDisplay) < 0)
				ConnectionLost();
			if (fds[1].revents & POLLIN) {
				char buffer[64];
				while (read(fWake[0], buffer, sizeof(buffer)) < 0 && errno == EINTR) {
				}
			}
			if (fds[2].revents & POLLIN)
				RepeatKey();
		}
	}

	[[noreturn]] void ConnectionLost()
	{
		fprintf(stderr, "%s: lost the connection to the Wayland display\n",
			program_invocation_short_name);
		fflush(stdout);
		_exit(1);
	}

	// --- windows --------------------------------------------------------

	void Map(WaylandWindow* window)
	{
		window->surface = wl_compositor_create_surface(fGlobals->compositor);
		wl_surface_set_user_data(window->surface, window);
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
			zxdg_toplevel_decoration_v1_set_mode(window->decoration,
				ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
		}
		// The first commit carries no buffer; the compositor answers with a
		// configure, after which the window's pixels are attached.
		wl_surface_commit(window->surface);
	}

	void Unmap(WaylandWindow* window)
	{
		if (fGrab == window) {
			fGrab = NULL;
			RetireOverlay();
		}
		if (fPointerSurface != NULL && fPointerSurface == window->surface)
			fPointerSurface = NULL;
		if (fKeyboardSurface != NULL && fKeyboardSurface == window->surface)
			fKeyboardSurface = NULL;
		if (window->decoration != NULL)
			zxdg_toplevel_decoration_v1_destroy(window->decoration);
		if (window->toplevel != NULL)
			xdg_toplevel_destroy(window->toplevel);
		if (window->xdgSurface != NULL)
			xdg_surface_destroy(window->xdgSurface);
		if (window->subsurface != NULL)
			wl_subsurface_destroy(window->subsurface);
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
		if (fOverlay != NULL)
			wl_surface_commit(fOverlay->surface);
		wl_display_flush(fDisplay);
	}

	void SendSizeLimits(WaylandWindow* window)
	{
		if (window->toplevel == NULL)
			return;
		xdg_toplevel_set_min_size(window->toplevel, (int32_t)window->minWidth + 1,
			(int32_t)window->minHeight + 1);
		int32_t maxW = window->maxWidth >= 32766 ? 0 : (int32_t)window->maxWidth + 1;
		int32_t maxH = window->maxHeight >= 32766 ? 0 : (int32_t)window->maxHeight + 1;
		xdg_toplevel_set_max_size(window->toplevel, maxW, maxH);
	}

	// Copies the window's front buffer into a free buffer and shows it;
	// `rects` (window coordinates) are the damage, all of it when NULL.
	void Commit(WaylandWindow* window, const std::vector<BRect>* rects)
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

	static void SurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial)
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

	static void ToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height,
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

	static void ToplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
	static void ToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}

	static void ToplevelClose(void* data, xdg_toplevel*)
	{
		WaylandWindow* window = static_cast<WaylandWindow*>(data);
		if ((window->flags & B_NOT_CLOSABLE) == 0)
			window->display->PostSimple(window, B_QUIT_REQUESTED);
	}

	WaylandWindow* WindowOf(wl_surface* surface)
	{
		if (surface == NULL)
			return NULL;
		for (WaylandWindow* w : fWindows)
			if (w->surface == surface)
				return w;
		return NULL;
	}

	// --- the overlay ----------------------------------------------------

	void EnsureOverlay()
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

	void OverlayConfigured(uint32 width, uint32 height)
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

	static void LayerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial,
		uint32_t width, uint32_t height)
	{
		zwlr_layer_surface_v1_ack_configure(layer, serial);
		static_cast<WaylandDisplay*>(data)->OverlayConfigured(width, height);
	}

	static void LayerClosed(void* data, zwlr_layer_surface_v1*)
	{
		WaylandDisplay* self = static_cast<WaylandDisplay*>(data);
		if (self->fGrab != NULL)
			self->PostMouse(self->fGrab, B_MOUSE_DOWN, BPoint(-1, -1), BPoint(-1, -1),
				B_PRIMARY_MOUSE_BUTTON, 0);
	}

	static void OverlaySurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial)
	{
		WaylandDisplay* self = static_cast<WaylandDisplay*>(data);
		xdg_surface_ack_configure(surface, serial);
		self->OverlayConfigured(self->fOverlayToplevelWidth, self->fOverlayToplevelHeight);
	}

	static void OverlayToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height,
		wl_array*)
	{
		WaylandDisplay* self = static_cast<WaylandDisplay*>(data);
		self->fOverlayToplevelWidth = std::max(width, 0);
		self->fOverlayToplevelHeight = std::max(height, 0);
	}

	static void OverlayToplevelClose(void* data, xdg_toplevel* toplevel)
	{
		LayerClosed(data, NULL);
	}

	// The overlay leaves when its pop-up does, or when it was raised only to
	// find the pointer and no pop-up came.
	void RetireOverlay()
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

	void ExpireOverlay()
	{
		if (fOverlay != NULL && fOverlay->expires != 0 && system_time() >= fOverlay->expires
			&& fGrab == NULL)
			RetireOverlay();
	}

	BRect OutputFrame()
	{
		for (wayland::Output* output : fGlobals->outputs) {
			if (output->width > 0 && output->height > 0) {
				int32 scale = std::max(output->scale, 1);
				return BRect(0, 0, output->width / scale - 1, output->height / scale - 1);
			}
		}
		return BRect(0, 0, 1279, 799);
	}

	BRect ScreenFrameLocked()
	{
		if (fOverlay != NULL && fOverlay->configured)
			return BRect(0, 0, fOverlay->width - 1, fOverlay->height - 1);
		return OutputFrame();
	}

	// --- the seat -------------------------------------------------------

	static void SeatCapabilities(void* data, wl_seat* seat, uint32_t caps)
	{
		WaylandDisplay* self = static_cast<WaylandDisplay*>(data);
		if ((caps & WL_SEAT_CAPABILITY_POINTER) && self->fPointer_ == NULL) {
			static const wl_pointer_listener listener = {.enter = PointerEnter,
				.leave = PointerLeave, .motion = PointerMotion, .button = PointerButton,
				.axis = PointerAxis, .frame = PointerFrame, .axis_source = PointerAxisSource,
				.axis_stop = PointerAxisStop, .axis_discrete = PointerAxisDiscrete,
				.axis_value120 = PointerAxisDiscrete};
			self->fPointer_ = wl_seat_get_pointer(seat);
			wl_pointer_add_listener(self->fPointer_, &listener, self);
		} else if (!(caps & WL_SEAT_CAPABILITY_POINTER) && self->fPointer_ != NULL) {
			wl_pointer_release(self->fPointer_);
			self->fPointer_ = NULL;
		}
		if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && self->fKeyboard_ == NULL) {
			static const wl_keyboard_listener listener = {.keymap = KeyboardKeymap,
				.enter = KeyboardEnter, .leave = KeyboardLeave, .key = KeyboardKey,
				.modifiers = KeyboardModifiers, .repeat_info = KeyboardRepeatInfo};
			self->fKeyboard_ = wl_seat_get_keyboard(seat);
			wl_keyboard_add_listener(self->fKeyboard_, &listener, self);
		} else if (!(caps & WL_SEAT_CAPABILITY_KEYBOARD) && self->fKeyboard_ != NULL) {
			wl_keyboard_release(self->fKeyboard_);
			self->fKeyboard_ = NULL;
		}
	}

	static void SeatName(void*, wl_seat*, const char*) {}

	// Where a surface-local point is on our screen.
	BPoint ScreenPoint(wl_surface* surface, BPoint local)
	{
		if (fOverlay != NULL && surface == fOverlay->surface)
			return local;
		WaylandWindow* window = WindowOf(surface);
		if (window == NULL)
			return local;
		return local + window->frame.LeftTop();
	}

	void SetPointer(wl_surface* surface, wl_fixed_t sx, wl_fixed_t sy)
	{
		BPoint local(wl_fixed_to_double(sx), wl_fixed_to_double(sy));
		BPoint screen = ScreenPoint(surface, local);
		std::lock_guard<std::mutex> lock(fPointerLock);
		fPointer = BPoint(floorf(screen.x), floorf(screen.y));
		fPointerLocal = BPoint(floorf(local.x), floorf(local.y));
		fPointerKnown = true;
		fPointerCondition.notify_all();
	}

	// Pointer input goes to the shown pop-up while there is one (its
	// coordinates may then lie outside it), else to the window under it.
	void RoutePointer(uint32 what)
	{
		WaylandWindow* target = fGrab != NULL ? fGrab : WindowOf(fPointerSurface);
		if (target == NULL)
			return;
		BPoint screen, local;
		uint32 buttons;
		{
			std::lock_guard<std::mutex> lock(fPointerLock);
			screen = fPointer;
			local = fPointerLocal;
			buttons = fButtons;
		}
		if (fGrab != NULL || fPointerSurface != target->surface)
			local = screen - target->frame.LeftTop();
		PostMouse(target, what, local, screen, buttons, fKeyboard.Modifiers());
	}

	static void PointerEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface,
		wl_fixed_t sx, wl_fixed_t sy)
	{
		WaylandDisplay* self = static_cast<WaylandDisplay*>(data);
		self->fPointerSurface = surface;
		self->fEnterSerial = serial;
		if (self->fCursorTheme != NULL) {
			wl_cursor* cursor = wl_cursor_theme_get_cursor(self->fCursorTheme, "left_ptr");
			if (cursor != NULL && cursor->image_count > 0) {
				wl_cursor_image* image = cursor->images[0];
				wl_buffer* buffer = wl_cursor_image_get_buffer(image);
				wl_pointer_set_cursor(pointer, serial, self->fCursorSurface,
					(int32_t)image->hotspot_x, (int32_t)image->hotspot_y);
				wl_surface_attach(self->fCursorSurface, buffer, 0, 0);
				wl_surface_damage(self->fCursorSurface, 0, 0, (int32_t)image->width,
					(int32_t)image->height);
				wl_surface_commit(self->fCursorSurface);
			}
		}
		self->SetPointer(surface, sx, sy);
		bool guessed;
		{
			std::lock_guard<std::mutex> lock(self->fPointerLock);
			guessed = self->fPositionGuessed;
			self->fPositionGuessed = false;
		}
		if (guessed && self->fGrab != NULL && self->fOverlay != NULL
			&& surface == self->fOverlay->surface)
			self->FollowPointer(self->fGrab);
		self->RoutePointer(B_MOUSE_MOVED);
	}

	// The pop-up was placed before the pointer was known: move it to the
	// pointer now, kept on the output.
	void FollowPointer(WaylandWindow* window)
	{
		BRect screen = ScreenFrameLocked();
		BRect frame = window->frame;
		float w = frame.Width(), h = frame.Height();
		BPoint at = fPointer;
		at.x = std::min(at.x, screen.right - w);
		at.y = std::min(at.y, screen.bottom - h);
		at.x = std::max(at.x, screen.left);
		at.y = std::max(at.y, screen.top);
		frame.OffsetTo(at);
		window->frame = frame;
		wl_subsurface_set_position(window->subsurface, (int32_t)frame.left, (int32_t)frame.top);
		wl_surface_commit(fOverlay->surface);
		PostFrame(window, frame);
	}

	static void PointerLeave(void* data, wl_pointer*, uint32_t, wl_surface* surface)
	{
		WaylandDisplay* self = static_cast<WaylandDisplay*>(data);
		if (self->fPointerSurface == surface)
			self->fPointerSurface = NULL;
	}

	static void PointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t sx, wl_fixed_t sy)
	{
		WaylandDisplay* self = static_cast<WaylandDisplay*>(data);
		if (self->fPointerSurface == NULL)
			return;
		self->SetPointer(self->fPointerSurface, sx, sy);
		self->RoutePointer(B_MOUSE_MOVED);
	}

	static void PointerButton(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button,
		uint32_t state)
	{
		WaylandDisplay* self = static_cast<WaylandDisplay*>(data);
		uint32 bit = button_bit(button);
		if (bit == 0)
			return;
		bool down = state == WL_POINTER_BUTTON_STATE_PRESSED;
		{
			std::lock_guard<std::mutex> lock(self->fPointerLock);
			if (down)
				self->fButtons |= bit;
			else
				self->fButtons &= ~bit;
		}
		self->RoutePointer(down ? B_MOUSE_DOWN : B_MOUSE_UP);
	}

	static void PointerAxis(void* data, wl_pointer*, uint32_t, uint32_t axis, wl_fixed_t value)
	{
		WaylandDisplay* self = static_cast<WaylandDisplay*>(data);
		WaylandWindow* target = self->fGrab != NULL ? self->fGrab : self->WindowOf(self->fPointerSurface);
		if (target == NULL)
			return;
		// Compositors report about 10 units per wheel notch; one notch is one
		// step for us, as a wheel button press is on X11.
		float steps = (float)wl_fixed_to_double(value) / 10.0f;
		if (axis == WL_POINTER_AXIS_VERTICAL_SCROLL)
			self->PostWheel(target, 0, steps, self->fKeyboard.Modifiers());
		else
			self->PostWheel(target, steps, 0, self->fKeyboard.Modifiers());
	}

	static void PointerFrame(void*, wl_pointer*) {}
	static void PointerAxisSource(void*, wl_pointer*, uint32_t) {}
	static void PointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
	static void PointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}

	static void KeyboardKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size)
	{
		WaylandDisplay* self = static_cast<WaylandDisplay*>(data);
		if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1)
			self->fKeyboard.SetKeymap(fd, size);
		close(fd);
	}

	static void KeyboardEnter(void* data, wl_keyboard*, uint32_t, wl_surface* surface, wl_array*)
	{
		WaylandDisplay* self = static_cast<WaylandDisplay*>(data);
		self->fKeyboardSurface = surface;
	}

	static void KeyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface* surface)
	{
		WaylandDisplay* self = static_cast<WaylandDisplay*>(data);
		if (self->fKeyboardSurface == surface)
			self->fKeyboardSurface = NULL;
		self->StopRepeat();
	}

	// Keys go to the shown pop-up while there is one, else to the window
	// with the keyboard focus.
	WaylandWindow* KeyTarget()
	{
		if (fGrab != NULL)
			return fGrab;
		return WindowOf(fKeyboardSurface);
	}

	static void KeyboardKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key,
		uint32_t state)
	{
		WaylandDisplay* self = static_cast<WaylandDisplay*>(data);
		bool press = state == WL_KEYBOARD_KEY_STATE_PRESSED;
		Keyboard::Key translated = self->fKeyboard.Translate(key, press);
		if (press && translated.repeats && !translated.bytes.empty())
			self->StartRepeat(key);
		else if (!press && key == self->fRepeatKey)
			self->StopRepeat();
		WaylandWindow* target = self->KeyTarget();
		if (target == NULL || translated.bytes.empty())
			return;
		self->PostKey(target, press ? B_KEY_DOWN : B_KEY_UP, translated.bytes.c_str(),
			translated.rawChar, (int32)key + 8, translated.modifiers);
	}

	static void KeyboardModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed,
		uint32_t latched, uint32_t locked, uint32_t group)
	{
		static_cast<WaylandDisplay*>(data)->fKeyboard.SetModifiers(depressed, latched, locked, group);
	}

	static void KeyboardRepeatInfo(void* data, wl_keyboard*, int32_t rate, int32_t delay)
	{
		WaylandDisplay* self = static_cast<WaylandDisplay*>(data);
		self->fRepeatRate = rate;
		self->fRepeatDelay = delay;
	}

	// Key repeat is the client's job on Wayland: a timer armed at a press.
	void StartRepeat(uint32 key)
	{
		fRepeatKey = key;
		if (fRepeatTimer < 0 || fRepeatRate <= 0)
			return;
		itimerspec spec = {};
		spec.it_value.tv_sec = fRepeatDelay / 1000;
		spec.it_value.tv_nsec = (fRepeatDelay % 1000) * 1000000L;
		long interval = 1000000000L / fRepeatRate;
		spec.it_interval.tv_sec = interval / 1000000000L;
		spec.it_interval.tv_nsec = interval % 1000000000L;
		timerfd_settime(fRepeatTimer, 0, &spec, NULL);
	}

	void StopRepeat()
	{
		fRepeatKey = 0;
		if (fRepeatTimer < 0)
			return;
		itimerspec spec = {};
		timerfd_settime(fRepeatTimer, 0, &spec, NULL);
	}

	void RepeatKey()
	{
		uint64_t expirations = 0;
		if (read(fRepeatTimer, &expirations, sizeof(expirations)) != sizeof(expirations))
			return;
		if (fRepeatKey == 0)
			return;
		WaylandWindow* target = KeyTarget();
		Keyboard::Key translated = fKeyboard.Translate(fRepeatKey, true);
		if (target == NULL || translated.bytes.empty())
			return;
		PostKey(target, B_KEY_DOWN, translated.bytes.c_str(), translated.rawChar,
			(int32)fRepeatKey + 8, translated.modifiers);
	}

	wl_display* fDisplay;
	Globals* fGlobals;
	int fWake[2];
	int fRepeatTimer = -1;
	// Set by the event thread as it starts; read by every caller of Call.
	std::atomic<std::thread::id> fEventThread;
	std::mutex fQueueLock;
	std::deque<std::function<void()>> fQueue;

	// Event thread only.
	std::vector<WaylandWindow*> fWindows;	// oldest first
	WaylandWindow* fGrab = NULL;	// the shown pop-up
	Overlay* fOverlay = NULL;
	int32 fOverlayToplevelWidth = 0;
	int32 fOverlayToplevelHeight = 0;
	wl_seat* fSeat = NULL;
	wl_pointer* fPointer_ = NULL;
	wl_keyboard* fKeyboard_ = NULL;
	wl_surface* fPointerSurface = NULL;
	wl_surface* fKeyboardSurface = NULL;
	uint32 fEnterSerial = 0;
	wl_cursor_theme* fCursorTheme = NULL;
	wl_surface* fCursorSurface = NULL;
	Keyboard fKeyboard;
	uint32 fRepeatKey = 0;
	int32 fRepeatRate = 25;
	int32 fRepeatDelay = 600;

	// Guarded by fPointerLock.
	std::mutex fPointerLock;
	std::condition_variable fPointerCondition;
	BPoint fPointer;
	BPoint fPointerLocal;
	bool fPointerKnown = false;
	bool fPositionGuessed = false;
	uint32 fButtons = 0;
};

Display* open_wayland_display(std::string* error)
{
	const char* name = getenv("WAYLAND_DISPLAY");
	if (name == NULL || name[0] == '\0')
		return NULL;	// not a Wayland session: say nothing, X11 is tried
	wl_display* display = wl_display_connect(NULL);
	if (display == NULL) {
		*error = std::string("cannot open Wayland display \"") + name + "\" (" + strerror(errno) + ")";
		return NULL;
	}
	Globals* globals = new Globals();
	if (wayland::bind_globals(display, globals, error) != B_OK) {
		*error = std::string("cannot use Wayland display \"") + name + "\": " + *error;
		wl_display_disconnect(display);
		delete globals;
		return NULL;
	}
	return new WaylandDisplay(display, globals);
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

// The native Wayland display, the class and its rules; its work is in
// DisplayWayland.cpp (the Display calls, the event loop, opening),
// WaylandWindows.cpp (toplevels and presenting), WaylandOverlay.cpp (the
// surface pop-ups live on), WaylandSeat.cpp (pointer and keyboard),
// WaylandDecorations.cpp (libdecor) and WaylandClipboard.cpp (selections).
//
// The native Wayland display: one connection per process and one event
// thread that makes every libwayland call. Other threads hand it work
// through the same request queue as the X11 backend.
//
// Windows are xdg_toplevels with server-side decorations where the
// compositor offers them, and with libdecor's where it does not. Wayland gives a client neither the global pointer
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
// Scale: surface coordinates are the window kit's logical units, so frames
// and input need no conversion; only buffers are in pixels. A window draws
// at the highest scale of the outputs its surface is on (wl_surface.enter
// and leave, and each output's scale when it changes), its buffer that many
// times its size, with wl_surface.set_buffer_scale saying so; before its
// surface enters an output it takes the highest scale of all outputs.
// Where the compositor offers fractional scales (wp_fractional_scale_v1 and
// wp_viewporter) the window takes the scale the compositor prefers for it
// instead (1.25, 1.5 ...) and shows its buffer through a viewport at the
// window's size, with a buffer scale of 1. HUEMARK_SCALE (or GDK_SCALE,
// QT_SCALE_FACTOR) fixes the scale instead: as given with a viewport,
// rounded to a whole number without.
//
// Threads and locks:
// - Only the event thread touches the connection, the protocol objects and
//   the WaylandWindow fields below. libdecor and its plugin share the
//   default queue, so they too run only there, inside our dispatch.
// - Other threads hand the event thread work through fRequests
//   (DisplayRequestQueue); synchronous requests wait for their result, and
//   the event thread runs them inline.
// - fPointerLock guards the pointer's last known position, which callers of
//   GetPointer wait for.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <Display.h>
#include <DisplayRequestQueue.h>
#include <InterfaceDefs.h>
#include <OS.h>

#include <wayland-client.h>
#include <wayland-cursor.h>

#include "Keyboard.h"
#include "ShmBuffer.h"
#include "WaylandClipboard.h"
#include "WaylandGlobals.h"
#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

struct libdecor;
struct libdecor_configuration;
struct libdecor_frame;

namespace platform::wayland {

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
	// libdecor's frame around the surface where we draw the decorations
	// (WaylandDecorations.cpp); then toplevel and xdgSurface stay NULL.
	libdecor_frame* decorated = NULL;
	// The compositor answered our request for server-side decorations
	// with client-side mode.
	bool refusedServerSide = false;
	bool configured = false;
	bool activated = false;
	int32 configuredWidth = 0;
	int32 configuredHeight = 0;
	std::vector<ShmBuffer*> buffers;
	std::vector<wl_output*> outputs;	// those the surface is on
	wp_fractional_scale_v1* fractional = NULL;	// the compositor's scale
	wp_viewport* viewport = NULL;	// with a fractional or fixed scale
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

class WaylandDisplay : public Display {
public:
	WaylandDisplay(wl_display* display, Globals* globals);

	const char* Name() const override { return "wayland"; }

	DisplayWindow* CreateWindow(BLooper* owner, BRect frame, const char* title, window_type type,
		uint32 flags) override;
	void DestroyWindow(DisplayWindow* base) override;
	void SetVisible(DisplayWindow* base, bool visible) override;
	void SetFrame(DisplayWindow* base, BRect frame) override;
	void SetTitle(DisplayWindow* base, const char* title) override;
	void SetSizeLimits(DisplayWindow* base, float minWidth, float maxWidth, float minHeight,
		float maxHeight) override;
	void Activate(DisplayWindow* base) override;
	BRect ScreenFrame() override;
	float Scale() override;
	status_t GetPointer(BPoint* where, uint32* buttons) override;
	std::vector<DisplayWindow*> Windows() override;
	void VisitWindows(const std::function<void(DisplayWindow*)>& visit) override;
	// WaylandClipboard.cpp.
	status_t SetSelectionText(Selection which, const std::string& text) override;
	status_t GetSelectionText(Selection which, std::string* text) override;

protected:
	void ShowFrame(DisplayWindow* base, const std::vector<BRect>& rects) override;

private:
	// --- the request queue ----------------------------------------------

	void Post(std::function<void()> work) { fRequests.Post(std::move(work)); }
	void Call(const std::function<void()>& work) { fRequests.Call(work); }

	void EventLoop();
	[[noreturn]] void ConnectionLost();

	// --- windows --------------------------------------------------------

	void Map(WaylandWindow* window);
	void Unmap(WaylandWindow* window);
	void SendSizeLimits(WaylandWindow* window);

	// Copies the window's front buffer into a free buffer and shows it;
	// `rects` (window coordinates) are the damage, all of it when NULL.
	void Commit(WaylandWindow* window, const std::vector<BRect>* rects);
	static void SurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial);
	static void ToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height,
		wl_array* states);
	static void ToplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
	static void ToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}

	static void ToplevelClose(void* data, xdg_toplevel*);
	WaylandWindow* WindowOf(wl_surface* surface);

	// --- scale ----------------------------------------------------------

	float DefaultScaleLocked();
	// Sets the window's scale from its outputs and tells the window when it
	// changed.
	void UpdateScale(WaylandWindow* window);
	static void SurfaceEnter(void* data, wl_surface*, wl_output* output);
	static void SurfaceLeave(void* data, wl_surface*, wl_output* output);
	static void PreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale);
	// Whether buffers are shown through a viewport: the compositor has one
	// and the scale may be fractional.
	bool UsesViewport() const;

	// --- client-side decorations (WaylandDecorations.cpp) ---------------

	bool WantsClientDecorations(WaylandWindow* window) const;
	// libdecor's context, made at the first window that needs it; false
	// when libdecor cannot be used (the window then has no decorations).
	bool EnsureDecorations();
	void MapDecorated(WaylandWindow* window);
	void UnmapDecorated(WaylandWindow* window);
	void SendDecoratedSizeLimits(WaylandWindow* window);
	void SetDecoratedTitle(WaylandWindow* window);
	static void DecoratedConfigure(libdecor_frame* frame, libdecor_configuration* configuration,
		void* data);
	static void DecoratedClose(libdecor_frame*, void* data);
	static void DecoratedCommit(libdecor_frame*, void* data);
	static void DecoratedDismissPopup(libdecor_frame*, const char*, void*) {}
	static void DecorationConfigure(void* data, zxdg_toplevel_decoration_v1*, uint32_t mode);

	// --- the overlay ----------------------------------------------------

	void EnsureOverlay();
	void OverlayConfigured(uint32 width, uint32 height);
	static void LayerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial,
		uint32_t width, uint32_t height);
	static void LayerClosed(void* data, zwlr_layer_surface_v1*);
	static void OverlaySurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial);
	static void OverlayToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height,
		wl_array*);
	static void OverlayToplevelClose(void* data, xdg_toplevel* toplevel);

	// The overlay leaves when its pop-up does, or when it was raised only to
	// find the pointer and no pop-up came.
	void RetireOverlay();
	void ExpireOverlay();
	BRect OutputFrame();
	BRect ScreenFrameLocked();

	// --- the seat -------------------------------------------------------

	static void SeatCapabilities(void* data, wl_seat* seat, uint32_t caps);
	static void SeatName(void*, wl_seat*, const char*) {}

	// Where a surface-local point is on our screen.
	BPoint ScreenPoint(wl_surface* surface, BPoint local);
	void SetPointer(wl_surface* surface, wl_fixed_t sx, wl_fixed_t sy);

	// Pointer input goes to the shown pop-up while there is one (its
	// coordinates may then lie outside it), else to the window under it.
	void RoutePointer(uint32 what);
	static void PointerEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface,
		wl_fixed_t sx, wl_fixed_t sy);

	// The pop-up was placed before the pointer was known: move it to the
	// pointer now, kept on the output.
	void FollowPointer(WaylandWindow* window);
	static void PointerLeave(void* data, wl_pointer*, uint32_t, wl_surface* surface);
	static void PointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t sx, wl_fixed_t sy);
	static void PointerButton(void* data, wl_pointer*, uint32_t serial, uint32_t, uint32_t button,
		uint32_t state);
	static void PointerAxis(void* data, wl_pointer*, uint32_t, uint32_t axis, wl_fixed_t value);
	static void PointerFrame(void*, wl_pointer*) {}
	static void PointerAxisSource(void*, wl_pointer*, uint32_t) {}
	static void PointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
	static void PointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}

	static void KeyboardKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size);
	static void KeyboardEnter(void* data, wl_keyboard*, uint32_t serial, wl_surface* surface,
		wl_array*);
	static void KeyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface* surface);

	// Keys go to the shown pop-up while there is one, else to the window
	// with the keyboard focus.
	WaylandWindow* KeyTarget();
	static void KeyboardKey(void* data, wl_keyboard*, uint32_t serial, uint32_t, uint32_t key,
		uint32_t state);
	static void KeyboardModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed,
		uint32_t latched, uint32_t locked, uint32_t group);
	static void KeyboardRepeatInfo(void* data, wl_keyboard*, int32_t rate, int32_t delay);

	// Key repeat is the client's job on Wayland: a timer armed at a press.
	void StartRepeat(uint32 key);
	void StopRepeat();
	void RepeatKey();

	wl_display* fDisplay;
	Globals* fGlobals;
	DisplayRequestQueue fRequests;
	int fRepeatTimer = -1;
	float fFixedScale = 0;	// from the environment; 0: follow the compositor

	// Event thread only.
	std::vector<WaylandWindow*> fWindows;	// oldest first
	WaylandWindow* fGrab = NULL;	// the shown pop-up
	Overlay* fOverlay = NULL;
	libdecor* fDecorations = NULL;
	bool fDecorationsFailed = false;
	int32 fOverlayToplevelWidth = 0;
	int32 fOverlayToplevelHeight = 0;
	wl_seat* fSeat = NULL;
	wl_pointer* fPointer_ = NULL;
	wl_keyboard* fKeyboard_ = NULL;
	wl_surface* fPointerSurface = NULL;
	wl_surface* fKeyboardSurface = NULL;
	uint32 fEnterSerial = 0;
	// The last key, button or keyboard entry's serial: setting a selection
	// names the input event that asked for it.
	uint32 fInputSerial = 0;
	Clipboard* fClipboard = NULL;	// NULL without a seat
	wl_cursor_theme* fCursorTheme = NULL;
	int32 fCursorScale = 1;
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

}  // namespace platform::wayland

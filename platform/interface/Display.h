// The one interface between the window kit and a display backend. A backend
// (X11, or the in-memory offscreen display of the tests) shows windows, keeps
// a copy of each window's last presented frame, and turns input into
// messages posted to the window's looper.
//
// Which backend runs is decided once per process, at its first window. The
// backends linked into a program register themselves (platform/display/);
// the window kit knows none of them by name. The offscreen display lives in
// the testing library, which test processes link and select explicitly, so
// nothing a shipped program reads can switch it on. A process that needs a
// display and cannot open one prints why, naming the display it tried, and
// exits with status 1.
//
// Threads and locks:
// - Display methods may be called from any thread; a backend serialises
//   its own work (the X backend runs every Xlib call on its event thread).
// - The fields a window's display knows of it (frame, title, type, flags,
//   visible, everShown, size limits) are guarded by the backend's own
//   serialisation (the offscreen display's lock, the X event thread). Other
//   threads read them only inside Display::VisitWindows, which also keeps
//   the window from being destroyed while the visitor runs.
// - DisplayWindow::fLock guards the front buffer and the owner pointer.
//   The owner pointer is cleared (DetachOwner) before the window's looper is
//   deleted, so no message is posted to a dead looper.
// - Input is only ever posted, never delivered synchronously: posting never
//   waits, so a busy or blocked window cannot stall the event thread.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <InterfaceDefs.h>
#include <Point.h>
#include <Rect.h>
#include <SupportDefs.h>

class BLooper;
class BMessage;

namespace platform {

// Private message code: the window's frame changed on the display
// ("frame" BRect, screen coordinates of the content area).
enum : uint32 { kMsgDisplayFrameChanged = '_DFC' };
// Private message code: the window's scale changed (a Wayland surface moved
// to an output of another scale); the window reads DisplayWindow::scale,
// redraws its buffer at the new size and presents all of it.
enum : uint32 { kMsgDisplayScaleChanged = '_DSC' };

class DisplayWindow {
public:
	DisplayWindow(BLooper* owner, BRect frame, const char* title, window_type type, uint32 flags);
	virtual ~DisplayWindow();

	// Posts to the owning window; false when it is gone or its queue is full.
	bool Post(BMessage* message);
	void DetachOwner();

	// Copies the given rectangles (buffer pixels) of a 0x00RRGGBB buffer of
	// width × height pixels, drawn at `scale`, into the front buffer,
	// resizing the front buffer when the size changed.
	void StoreFrame(const uint32* pixels, int32 width, int32 height, const std::vector<BRect>& rects,
		float scale = 1);
	// A copy of the front buffer.
	void CopyFrame(std::vector<uint32>* pixels, int32* width, int32* height) const;
	uint32 PixelAt(int32 x, int32 y) const;

	// What the display knows of the window; set by the Display calls. The
	// frame and the limits are logical units; the front buffer is pixels,
	// `scale` of them per unit (set by the backend, read by any thread).
	std::atomic<float> scale{1};
	BRect frame;
	std::string title;
	window_type type;
	uint32 flags;
	bool visible;
	bool everShown;
	float minWidth, maxWidth, minHeight, maxHeight;

	// Frames presented so far; tests wait on it changing.
	std::atomic<uint32> frameCount{0};

	// Front buffer, guarded by fLock; fPixelScale is the scale it was
	// drawn at (it may lag behind `scale` until the window has redrawn).
	mutable std::mutex fLock;
	std::vector<uint32> fPixels;
	int32 fWidth;
	int32 fHeight;
	float fPixelScale = 1;

private:
	BLooper* fOwner;
};

class Display {
public:
	// The process's display, opened on first use. Never NULL: failing to
	// open a display ends the process with a message (see above).
	static Display* Get();
	// NULL instead of exiting; `error` gets the message.
	static Display* TryGet(std::string* error);
	// The running display if one was opened, else NULL.
	static Display* Current();

	virtual ~Display();
	virtual const char* Name() const = 0;

	virtual DisplayWindow* CreateWindow(BLooper* owner, BRect frame, const char* title,
		window_type type, uint32 flags) = 0;
	// Hides and forgets the window, then deletes it.
	virtual void DestroyWindow(DisplayWindow* window) = 0;
	virtual void SetVisible(DisplayWindow* window, bool visible) = 0;
	// Moves and resizes the content area (screen coordinates).
	virtual void SetFrame(DisplayWindow* window, BRect frame) = 0;
	virtual void SetTitle(DisplayWindow* window, const char* title) = 0;
	virtual void SetSizeLimits(DisplayWindow* window, float minWidth, float maxWidth,
		float minHeight, float maxHeight) = 0;
	virtual void Activate(DisplayWindow* window) = 0;

	// Pixels per logical unit for windows made now: the process's
	// interface scale (InterfaceScale.h says where each backend reads it).
	// A window's own scale, which may differ on Wayland, is
	// DisplayWindow::scale.
	virtual float Scale() { return 1; }

	// Stores the rectangles (buffer pixels) of a buffer drawn at `scale` in
	// the window's front buffer and shows them.
	void Present(DisplayWindow* window, const uint32* pixels, int32 width, int32 height,
		const std::vector<BRect>& rects, float scale = 1);

	virtual BRect ScreenFrame() = 0;
	// The monitor holding `where` (screen coordinates), for what must stay
	// on one monitor, such as a pop-up menu, or the nearest one when none
	// holds it; the whole screen where the backend knows no monitors.
	// Both frames follow screen changes, which each window also gets as
	// B_SCREEN_CHANGED.
	virtual BRect MonitorFrame(BPoint where);
	// The pointer's position in screen coordinates and the buttons held.
	virtual status_t GetPointer(BPoint* where, uint32* buttons) = 0;

	// All windows known to the display, front-most first. The pointers may
	// be destroyed at any moment after the call; use VisitWindows to look
	// inside them.
	virtual std::vector<DisplayWindow*> Windows() = 0;
	// Calls `visit` for every window, front-most first, under the display's
	// serialisation: no window changes or goes away meanwhile. `visit` must
	// not call back into the display.
	virtual void VisitWindows(const std::function<void(DisplayWindow*)>& visit) = 0;

	// The clipboard (Ctrl+C/X/V) and the primary selection (text selected,
	// pasted by the middle button). Set offers `text` to every program; Get
	// brings the current owner's text, waiting a bounded time for another
	// program to answer. Backends without them keep B_NOT_SUPPORTED.
	enum Selection { kClipboard, kPrimary };
	virtual status_t SetSelectionText(Selection which, const std::string& text);
	virtual status_t GetSelectionText(Selection which, std::string* text);

protected:
	// Called after the front buffer holds the new pixels.
	virtual void ShowFrame(DisplayWindow* window, const std::vector<BRect>& rects) = 0;

	// Shared input handling: builds the message the window kit expects and
	// posts it. `where` is in the window's content coordinates.
	void PostMouse(DisplayWindow* window, uint32 what, BPoint where, BPoint screen,
		uint32 buttons, uint32 modifiers);
	void PostWheel(DisplayWindow* window, float dx, float dy, uint32 modifiers);
	void PostKey(DisplayWindow* window, uint32 what, const char* bytes, int32 rawChar,
		int32 keyCode, uint32 modifiers);
	void PostFrame(DisplayWindow* window, BRect frame);
	void PostSimple(DisplayWindow* window, uint32 what);
	void PostActivated(DisplayWindow* window, bool active);

private:
	// Double-click detection across all windows of the display.
	bigtime_t fLastClickTime = 0;
	BPoint fLastClickPoint;
	uint32 fLastClickButtons = 0;
	int32 fClicks = 0;
	std::mutex fClickLock;
};

// A display backend. Backends register from a static initialiser of their
// own file, so linking one is what makes it available.
struct DisplayBackend {
	const char* name;
	// Higher goes first when several are linked.
	int32 priority;
	// NULL and a message naming what was tried when it cannot open.
	Display* (*open)(std::string* error);
};

// Adds a linked backend; called before main, from any number of backends.
void register_display_backend(const DisplayBackend* backend);
// Makes `backend` the only one this process opens; to be called before the
// first window is made (the testing library's use_offscreen_display).
void force_display_backend(const DisplayBackend* backend);

}  // namespace platform

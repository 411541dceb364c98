// BWindow: a looper with a frame on the screen, a tree of views and a
// buffer they draw into. The display (X11, or the offscreen one in tests)
// shows the buffer and turns pointer and keyboard input into messages for
// the window.
//
// Threads and locks:
// - The constructing thread holds the window's (looper) lock until the
//   first Show() starts the window's thread. A window that never ran may be
//   deleted with `delete` or Quit() by that thread.
// - Afterwards views, frame, focus and the buffer are touched only by the
//   thread holding the lock: the window thread while it handles a message,
//   or another thread that took Lock().
// - The display's event thread never touches the window: it posts input
//   and frame changes as messages, and presents on expose from its own
//   copy of the last frame.
// - The pulse thread of a window only posts B_PULSE (one at a time; the
//   next is posted after the previous was handled). It runs only while an
//   attached view has B_PULSE_NEEDED and the rate is above zero; the
//   thread holding the lock starts and ends it (SetPulseRate, AddChild,
//   RemoveChild, BView::SetFlags).
// - Drawing reaches the screen once per turn of the loop: Invalidate()
//   collects dirty rectangles, and when the queue is empty the window draws
//   them and presents the result (QueueDrained).
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include <GraphicsDefs.h>
#include <InterfaceDefs.h>
#include <Looper.h>
#include <Point.h>
#include <Rect.h>

class BMessage;
class BView;

namespace platform {
class Canvas;
class DisplayWindow;
class PulseThread;
}

class BWindow : public BLooper {
public:
	// `frame` is the content area in screen coordinates.
	BWindow(BRect frame, const char* title, window_type type, uint32 flags,
		uint32 workspace = B_CURRENT_WORKSPACE);
	virtual ~BWindow();

	// Shows the window; the first call starts its thread. Show and Hide
	// nest: a window hidden twice needs two Shows.
	virtual void Show();
	virtual void Hide();
	bool IsHidden() const { return fShowLevel <= 0; }
	// Hides the window, ends its thread and deletes it (see BLooper::Quit).
	void Quit() override;
	// The close box posts B_QUIT_REQUESTED; the default answers true.
	bool QuitRequested() override;

	// --- frame ----------------------------------------------------------
	BRect Frame() const { return fFrame; }
	BRect Bounds() const;
	void MoveTo(BPoint where);
	void MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }
	void MoveBy(float dx, float dy);
	void ResizeTo(float width, float height);
	void ResizeBy(float dw, float dh);
	// Limits of the content's Width()/Height(); the window manager is told
	// through size hints. B_NOT_RESIZABLE (or _H_/_V_) pins the size.
	void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);
	void GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight) const;
	BPoint ConvertToScreen(BPoint point) const;
	BRect ConvertToScreen(BRect rect) const;
	BPoint ConvertFromScreen(BPoint point) const;
	BRect ConvertFromScreen(BRect rect) const;

	// --- attributes -----------------------------------------------------
	void SetTitle(const char* title);
	const char* Title() const { return fTitle.c_str(); }
	window_type Type() const { return fType; }
	uint32 Flags() const { return fFlags; }
	uint32 Workspaces() const { return fWorkspaces; }
	void SetWorkspaces(uint32 workspaces) { fWorkspaces = workspaces; }

	// --- views ----------------------------------------------------------
	// The window owns the views added to it.
	void AddChild(BView* child, BView* before = NULL);
	bool RemoveChild(BView* child);
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	BView* FindView(const char* name) const;
	// The deepest visible view containing the point (window coordinates),
	// or NULL when only the window's own background is there.
	BView* FindView(BPoint point) const;

	// --- focus ----------------------------------------------------------
	BView* CurrentFocus() const { return fFocus; }
	// Moves the focus to the next (or previous) B_NAVIGABLE view in tree
	// order, wrapping around; what Tab and Shift-Tab do.
	void NavigateFocus(bool forward);
	// The view that Enter goes to when the focus view does not want it
	// (a dialog's default button); NULL for none.
	void SetDefaultButton(BView* button) { fDefaultButton = button; }
	BView* DefaultButton() const { return fDefaultButton; }

	// --- activity -------------------------------------------------------
	void Activate(bool active = true);
	bool IsActive() const { return fActive; }
	virtual void WindowActivated(bool active);

	// --- pulses ---------------------------------------------------------
	// Every `rate` microseconds views flagged B_PULSE_NEEDED get Pulse();
	// 0 stops the pulses. The default is 500 000. Called with the window
	// locked.
	void SetPulseRate(bigtime_t rate);
	bigtime_t PulseRate() const { return fPulseRate.load(); }

	// --- drawing --------------------------------------------------------
	// Draws and presents whatever is invalid now, without waiting for the
	// end of the turn.
	void UpdateIfNeeded();
	// Presents the drawing done so far.
	void Flush();
	void Sync() { Flush(); }
	// Dirty rectangles waiting to be drawn, in window coordinates (a merged
	// list; tests and benchmarks look at it).
	const std::vector<BRect>& PendingUpdates() const { return fInvalid; }

	// --- hooks ----------------------------------------------------------
	virtual void FrameMoved(BPoint newPosition);
	virtual void FrameResized(float newWidth, float newHeight);
	// The zoom request; the default resizes to the largest size the limits
	// and the screen allow.
	virtual void Zoom(BPoint origin, float width, float height);
	void Zoom();
	virtual void WorkspacesChanged(uint32 oldWorkspaces, uint32 newWorkspaces) {}
	// The screen changed size or monitors (B_SCREEN_CHANGED). Afterwards the
	// window kit brings a window the change left off the screen back onto
	// it, whatever the hook did.
	virtual void ScreenChanged(BRect screenFrame, color_space depth);
	virtual void MenusBeginning() {}
	virtual void MenusEnded() {}

	void DispatchMessage(BMessage* message, BHandler* handler) override;
	void MessageReceived(BMessage* message) override;

	// The backend's handle (for the display code and the testing API).
	platform::DisplayWindow* DisplayHandle() const { return fDisplayWindow; }

protected:
	void QueueDrained() override;

private:
	friend class BView;

	void InvalidateWindowRect(BRect rect);
	void NotePresent(BRect rect);
	void ScheduleUpdate();
	void DrawPending();
	void PresentPending();
	void DrawViewTree(BView* view, BRect dirty);
	void ApplyFrameSize(float width, float height, bool notifyHook);
	// Draws at `scale` pixels per unit from now on (WindowFrame.cpp).
	void ApplyScale(float scale);
	void SizeCanvas();
	void ApplyFramePosition(BPoint where, bool notifyHook);
	void KeepOnScreen();
	void ConstrainSize(float* width, float* height) const;
	void SendSizeLimits();
	void HandleMouse(BMessage* message);
	void HandleKey(BMessage* message);
	void HandlePulse();
	void PulseTree(BView* view);
	void ViewDetaching(BView* view);
	void SetFocusView(BView* view);
	void CaptureMouse(BView* view) { fMouseCapture = view; }
	// Starts or ends the pulse thread as the shown state, the rate and
	// the count of pulsing views require (window lock held).
	void UpdatePulses();
	// An attached view gained (+1) or lost (-1) B_PULSE_NEEDED, or such a
	// view was attached or detached.
	void PulseViewsChanged(int32 delta);

	BRect fFrame;
	std::string fTitle;
	window_type fType;
	uint32 fFlags;
	uint32 fWorkspaces;
	int32 fShowLevel;
	bool fEverShown;
	bool fActive;

	BView* fTopView;
	BView* fFocus;
	BView* fMouseCapture;
	BView* fLastMouseView;
	BView* fDefaultButton;
	uint32 fLastButtons;

	float fMinWidth, fMaxWidth, fMinHeight, fMaxHeight;

	platform::Canvas* fCanvas;
	platform::DisplayWindow* fDisplayWindow;
	std::vector<BRect> fInvalid;
	std::vector<BRect> fToPresent;
	bool fInUpdate;
	BRect fUpdateClip;

	std::atomic<bigtime_t> fPulseRate;
	// Attached views with B_PULSE_NEEDED (window lock).
	int32 fPulseViews;
	platform::PulseThread* fPulseThread;
	// A B_PULSE is queued and not yet handled (set by the timer, cleared by
	// the window thread).
	std::atomic<bool> fPulsePending;
	// A wake-up to draw is queued (drawing requested by a thread other than
	// the window's own while the window waits for messages).
	std::atomic<bool> fUpdatePosted;
};

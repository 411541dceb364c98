// The X11 display's class, shared by the files that implement it: one
// connection per process and one event thread that makes every Xlib call.
// Other threads hand it work through a queue and wake it through a pipe, so
// Xlib needs no locking of its own (no XInitThreads) and input is turned into
// messages in one place.
//
// The files: DisplayX11.cpp (opening the display, the backend's
// registration), X11Requests.cpp (what the window kit asks of the display),
// X11EventLoop.cpp (the request queue, the event thread, events to
// messages), X11Windows.cpp (X windows: creation, hints, grabs, putting
// pixels), X11Input.cpp (X key and button state in our terms),
// X11Selections.cpp (the clipboard and the primary selection),
// X11Monitors.cpp (RandR: the screen's size, its changes and monitors).
//
// Threads and locks:
// - Only the event thread touches the X connection, the XIM and the
//   X11Window fields marked below; the constructing thread sets the
//   connection up, and the event thread (started first, to load libXrandr
//   meanwhile) waits on fConstructed before it touches it.
// - Other threads hand the event thread work through fRequests
//   (DisplayRequestQueue); synchronous requests wait for their result, and
//   the event thread itself runs them inline.
// - Presenting is asynchronous: the window thread stores its pixels in the
//   window's front buffer and queues a put of the rectangles; the event
//   thread reads the front buffer under the window's lock.
//
// Scale: X works in pixels; the window kit in logical units. fScale is read
// once, when the display opens (HUEMARK_SCALE, GDK_SCALE, QT_SCALE_FACTOR,
// else the Xft.dpi resource over 96), and every position and size crossing
// to or from the server is converted here: windows are made and moved at
// logical × scale, pointer positions and the screen's and monitors' frames
// are divided by it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <latch>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <AppDefs.h>
#include <Message.h>

#include "Display.h"
#include "DisplayRequestQueue.h"
#include "InterfaceScale.h"

// Xlib's names (Display, Window, Status, None...) come last so they do not
// collide with ours.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace platform {

struct X11Window : DisplayWindow {
	using DisplayWindow::DisplayWindow;
	// Event thread only.
	::Window xid = 0;
	XIC ic = NULL;
	bool mapped = false;
	bool grabbed = false;
};

class X11Display : public Display {
public:
	X11Display(::Display* dpy);
	const char* Name() const override { return "x11"; }

	DisplayWindow* CreateWindow(BLooper* owner, BRect frame, const char* title, window_type type,
		uint32 flags) override;
	void DestroyWindow(DisplayWindow* base) override;
	void SetVisible(DisplayWindow* base, bool visible) override;
	void SetFrame(DisplayWindow* base, BRect frame) override;
	void SetTitle(DisplayWindow* base, const char* title) override;
	void SetSizeLimits(DisplayWindow* base, float minWidth, float maxWidth, float minHeight,
		float maxHeight) override;
	void Activate(DisplayWindow* base) override;
	// Both in X11Monitors.cpp, in logical units; the screen frame follows
	// RandR's notices.
	BRect ScreenFrame() override;
	float Scale() override { return fScale; }
	BRect MonitorFrame(BPoint where) override;

	status_t GetPointer(BPoint* where, uint32* buttons) override;
	std::vector<DisplayWindow*> Windows() override;
	void VisitWindows(const std::function<void(DisplayWindow*)>& visit) override;

protected:
	void ShowFrame(DisplayWindow* base, const std::vector<BRect>& rects) override;

private:
	// --- the request queue ----------------------------------------------

	void Post(std::function<void()> work) { fRequests.Post(std::move(work)); }
	void Call(const std::function<void()>& work) { fRequests.Call(work); }
	void EventLoop();

	// --- windows --------------------------------------------------------

	void CreateXWindow(X11Window* window);
	void SendTitle(X11Window* window);
	void SendHints(X11Window* window);
	void SendType(X11Window* window);
	void Grab(X11Window* window);
	void Ungrab(X11Window* window);
	void Put(X11Window* window, int x, int y, int w, int h);
	X11Window* Find(::Window xid);
	// Logical units to the server's pixels and back.
	int Pixels(float logical) const { return pixel_edge(logical, fScale); }
	BPoint Logical(int x, int y) const { return BPoint(x / fScale, y / fScale); }
	// The scale the interface draws at on this server (DisplayX11.cpp).
	float ReadScale();

	// --- events ---------------------------------------------------------

	void HandleEvent(XEvent& event);
	// RandR: asks for screen-change notices; true when `event` was one
	// (the screen frame is then re-read and every window told).
	void WatchScreenChanges();
	bool HandleScreenEvent(XEvent& event);
	// Reads RandR's monitors into fMonitors (event thread).
	void RefreshMonitors();
	void HandleKey(X11Window* window, XKeyEvent& key, bool press);

	// --- selections (event thread only, but the two public calls) --------

public:
	status_t SetSelectionText(Selection which, const std::string& text) override;
	status_t GetSelectionText(Selection which, std::string* text) override;

private:
	struct SelectionAnswer;
	// True when the event was about a selection and has been handled.
	bool HandleSelectionEvent(XEvent& event);
	::Window SelectionWindow();
	Atom SelectionAtom(Selection which);
	::Window fSelectionWindow = 0;
	std::string fOffered[2];  // what this process owns: clipboard, primary
	bool fOwns[2] = {false, false};
	SelectionAnswer* fPendingAnswer = NULL;  // the one conversion awaited

	::Display* fDisplay;
	int fScreen;
	::Window fRoot;
	// In pixels; written by the event thread at its start and on a screen
	// change, read by any thread, all under fScreenLock. fMonitors is empty
	// without RandR 1.5; fMonitorsKnown says the event thread has read them.
	std::mutex fScreenLock;
	BRect fScreenFrame;
	std::vector<BRect> fMonitors;
	bool fMonitorsKnown = false;
	std::condition_variable fMonitorsRead;  // notified when fMonitorsKnown is set
	float fScale = 1;	// set once before the event thread starts
	int fRandREventBase = -1;  // -1 without RandR
	bool fRandRMonitors = false;  // RandR 1.5 or later: XRRGetMonitors (event thread)
	GC fGC;
	// The input method, opened by InputMethod() at the first window that
	// takes text (event thread only), when the locale allows one.
	XIM InputMethod();
	XIM fIM = NULL;
	bool fIMTried = false;
	Atom fDeleteWindow, fProtocols, fNetWmName, fUtf8String, fNetWmType, fNetWmState, fMotifHints;
	Atom fTypeNormal, fTypeDialog, fTypePopupMenu, fTypeUtility, fStateModal;
	DisplayRequestQueue fRequests;
	// Counted down at the end of the constructor; the event thread waits
	// for it before it touches the connection.
	std::latch fConstructed{1};
	std::vector<X11Window*> fWindows;  // event thread only
};

}  // namespace platform

// BWindow: frame, view tree, input routing, pulses and the draw/present
// cycle of a window.
#include <Window.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <ApplicationHooks.h>
#include <View.h>

#include "Canvas.h"
#include "Display.h"
#include "PulseThread.h"

using platform::Display;
using platform::PixelRect;

namespace {

// Wakes an idle window so that drawing requested from another thread gets
// presented.
enum : uint32 { kMsgUpdate = '_WUP' };

// More separate dirty rectangles than this are merged into their bounding
// box: drawing a little more costs less than walking the tree many times.
constexpr size_t kMaxDirtyRects = 16;

void add_rect(std::vector<BRect>& list, BRect rect)
{
	if (!rect.IsValid())
		return;
	// Merge with every rectangle it touches until it touches none, so the
	// list stays disjoint-ish and short.
	bool merged = true;
	while (merged) {
		merged = false;
		for (size_t i = 0; i < list.size(); i++) {
			if (list[i].Contains(rect))
				return;
			if (list[i].InsetByCopy(-1, -1).Intersects(rect)) {
				rect = rect | list[i];
				list.erase(list.begin() + i);
				merged = true;
				break;
			}
		}
	}
	list.push_back(rect);
	if (list.size() > kMaxDirtyRects) {
		BRect all = list[0];
		for (const BRect& r : list)
			all = all | r;
		list.assign(1, all);
	}
}

}  // namespace

namespace {

// Every window that exists, so the application can end the running ones
// before its Run returns. Never destroyed: window threads may still leave
// it while the process exits.
std::mutex gWindowsLock;
std::set<BWindow*>& gWindows = *new std::set<BWindow*>;

// Quits each window whose thread still runs and waits for that thread. A
// window that is already quitting on its own thread cannot be locked any
// more; then only its thread is waited for.
void end_running_windows()
{
	std::set<BWindow*> tried;
	for (;;) {
		BMessenger target;
		thread_id thread = -1;
		{
			std::lock_guard<std::mutex> lock(gWindowsLock);
			for (BWindow* window : gWindows) {
				if (tried.count(window) == 0 && window->Thread() >= 0) {
					tried.insert(window);
					target = BMessenger(window);
					thread = window->Thread();
					break;
				}
			}
		}
		if (thread < 0)
			return;
		BLooper* looper = NULL;
		if (thread != find_thread(NULL) && target.LockTarget()) {
			target.Target(&looper);
			if (looper != NULL)
				looper->Quit();  // from another thread: waits for the window's thread
		} else if (thread != find_thread(NULL)) {
			status_t ignored;
			wait_for_thread(thread, &ignored);
		}
	}
}

}  // namespace

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32 workspace)
	: BLooper(title, B_DISPLAY_PRIORITY), fFrame(frame), fTitle(title != NULL ? title : ""),
	  fType(type), fFlags(flags), fWorkspaces(workspace), fShowLevel(0), fEverShown(false),
	  fActive(false), fTopView(NULL), fFocus(NULL), fMouseCapture(NULL), fLastMouseView(NULL),
	  fDefaultButton(NULL), fLastButtons(0), fMinWidth(0), fMaxWidth(32768), fMinHeight(0),
	  fMaxHeight(32768), fCanvas(NULL), fDisplayWindow(NULL), fInUpdate(false),
	  fPulseRate(500000), fPulseThread(NULL), fUpdatePosted(false)
{
	// Opening the display here makes a program without one fail at its
	// first window, with the message naming the display it tried.
	Display::Get();
	fCanvas = new platform::Canvas(fFrame.IntegerWidth() + 1, fFrame.IntegerHeight() + 1);
	fTopView = new BView(Bounds(), "_top_view_", B_FOLLOW_ALL_SIDES, 0);
	fTopView->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	fTopView->AttachTo(this);
	platform::add_run_end_hook(end_running_windows);
	std::lock_guard<std::mutex> lock(gWindowsLock);
	gWindows.insert(this);
}

BWindow::~BWindow()
{
	{
		std::lock_guard<std::mutex> lock(gWindowsLock);
		gWindows.erase(this);
	}
	delete fPulseThread;
	fPulseThread = NULL;
	// The display must stop posting to this looper before it goes away.
	if (fDisplayWindow != NULL) {
		fDisplayWindow->DetachOwner();
		Display::Get()->DestroyWindow(fDisplayWindow);
		fDisplayWindow = NULL;
	}
	fTopView->CallAllDetached();
	fTopView->DetachFrom(this);
	delete fTopView;
	fTopView = NULL;
	delete fCanvas;
}

// --- showing ----------------------------------------------------------------

void BWindow::Show()
{
	Lock();
	fShowLevel++;
	bool first = !fEverShown;
	if (fShowLevel == 1) {
		Display* display = Display::Get();
		if (fDisplayWindow == NULL) {
			// Created on the first Show: a window that is never shown (the
			// pointer probe of the picker) costs no window on the display.
			fDisplayWindow = display->CreateWindow(this, fFrame, fTitle.c_str(), fType, fFlags);
			SendSizeLimits();
		}
		// The first frame is drawn before the window appears.
		InvalidateWindowRect(Bounds());
		DrawPending();
		PresentPending();
		display->SetVisible(fDisplayWindow, true);
	}
	fEverShown = true;
	Unlock();
	if (first) {
		StartPulses();
		Run();
	}
}

void BWindow::Hide()
{
	Lock();
	fShowLevel--;
	if (fShowLevel == 0 && fDisplayWindow != NULL)
		Display::Get()->SetVisible(fDisplayWindow, false);
	Unlock();
}

void BWindow::Quit()
{
	Lock();
	if (fDisplayWindow != NULL && fShowLevel > 0) {
		fShowLevel = 0;
		Display::Get()->SetVisible(fDisplayWindow, false);
	}
	Unlock();
	BLooper::Quit();
}

bool BWindow::QuitRequested()
{
	return true;
}

// --- frame ------------------------------------------------------------------

BRect BWindow::Bounds() const
{
	return BRect(0, 0, fFrame.Width(), fFrame.Height());
}

void BWindow::MoveTo(BPoint where)
{
	if (where == fFrame.LeftTop())
		return;
	ApplyFramePosition(where, false);
	if (fDisplayWindow != NULL)
		Display::Get()->SetFrame(fDisplayWindow, fFrame);
}

void BWindow::MoveBy(float dx, float dy)
{
	MoveTo(fFrame.LeftTop() + BPoint(dx, dy));
}

void BWindow::ConstrainSize(float* width, float* height) const
{
	*width = std::clamp(*width, fMinWidth, std::max(fMinWidth, fMaxWidth));
	*height = std::clamp(*height, fMinHeight, std::max(fMinHeight, fMaxHeight));
}

void BWindow::ResizeTo(float width, float height)
{
	ConstrainSize(&width, &height);
	if (width == fFrame.Width() && height == fFrame.Height())
		return;
	ApplyFrameSize(width, height, false);
	if (fDisplayWindow != NULL) {
		SendSizeLimits();
		Display::Get()->SetFrame(fDisplayWindow, fFrame);
	}
	// The hook runs on the window's loop, as it does for a resize by the
	// user, so a FrameResized that resizes again does not recurse.
	BMessage notice(B_WINDOW_RESIZED);
	notice.AddFloat("width", width);
	notice.AddFloat("height", height);
	PostMessage(&notice);
}

void BWindow::ResizeBy(float dw, float dh)
{
	ResizeTo(fFrame.Width() + dw, fFrame.Height() + dh);
}

void BWindow::ApplyFrameSize(float width, float height, bool notifyHook)
{
	fFrame.right = fFrame.left + width;
	fFrame.bottom = fFrame.top + height;
	fCanvas->Resize(fFrame.IntegerWidth() + 1, fFrame.IntegerHeight() + 1);
	fTopView->ResizeTo(width, height);
	InvalidateWindowRect(Bounds());
	if (notifyHook)
		FrameResized(width, height);
}

void BWindow::ApplyFramePosition(BPoint where, bool notifyHook)
{
	fFrame.OffsetTo(where);
	if (notifyHook)
		FrameMoved(where);
}

void BWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight)
{
	fMinWidth = minWidth;
	fMaxWidth = maxWidth;
	fMinHeight = minHeight;
	fMaxHeight = maxHeight;
	float w = fFrame.Width(), h = fFrame.Height();
	ConstrainSize(&w, &h);
	if (w != fFrame.Width() || h != fFrame.Height())
		ResizeTo(w, h);
	SendSizeLimits();
}

void BWindow::GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight) const
{
	if (minWidth) *minWidth = fMinWidth;
	if (maxWidth) *maxWidth = fMaxWidth;
	if (minHeight) *minHeight = fMinHeight;
	if (maxHeight) *maxHeight = fMaxHeight;
}

// The window manager gets the programmatic limits, narrowed to the current
// size in each direction the flags forbid resizing in.
void BWindow::SendSizeLimits()
{
	if (fDisplayWindow == NULL)
		return;
	float minW = fMinWidth, maxW = fMaxWidth, minH = fMinHeight, maxH = fMaxHeight;
	if (fFlags & (B_NOT_RESIZABLE | B_NOT_H_RESIZABLE))
		minW = maxW = fFrame.Width();
	if (fFlags & (B_NOT_RESIZABLE | B_NOT_V_RESIZABLE))
		minH = maxH = fFrame.Height();
	Display::Get()->SetSizeLimits(fDisplayWindow, minW, maxW, minH, maxH);
}

BPoint BWindow::ConvertToScreen(BPoint point) const
{
	return point + fFrame.LeftTop();
}

BRect BWindow::ConvertToScreen(BRect rect) const
{
	return rect.OffsetByCopy(fFrame.LeftTop());
}

BPoint BWindow::ConvertFromScreen(BPoint point) const
{
	return point - fFrame.LeftTop();
}

BRect BWindow::ConvertFromScreen(BRect rect) const
{
	return rect.OffsetByCopy(BPoint(0, 0) - fFrame.LeftTop());
}

void BWindow::SetTitle(const char* title)
{
	fTitle = title != NULL ? title : "";
	SetName(fTitle.c_str());
	if (fDisplayWindow != NULL)
		Display::Get()->SetTitle(fDisplayWindow, fTitle.c_str());
}

void BWindow::FrameMoved(BPoint newPosition) {}
void BWindow::FrameResized(float newWidth, float newHeight) {}
void BWindow::WindowActivated(bool active) {}

void BWindow::Zoom(BPoint origin, float width, float height)
{
	MoveTo(origin);
	ResizeTo(width, height);
}

void BWindow::Zoom()
{
	BRect screen = Display::Get()->ScreenFrame();
	float w = std::min(fMaxWidth, screen.Width() - fFrame.left);
	float h = std::min(fMaxHeight, screen.Height() - fFrame.top);
	Zoom(fFrame.LeftTop(), w, h);
}

// --- views ------------------------------------------------------------------

void BWindow::AddChild(BView* child, BView* before)
{
	fTopView->AddChild(child, before);
}

bool BWindow::RemoveChild(BView* child)
{
	return fTopView->RemoveChild(child);
}

int32 BWindow::CountChildren() const
{
	return fTopView->CountChildren();
}

BView* BWindow::ChildAt(int32 index) const
{
	return fTopView->ChildAt(index);
}

BView* BWindow::FindView(const char* name) const
{
	return fTopView->FindView(name);
}

BView* BWindow::FindView(BPoint point) const
{
	BView* view = fTopView->ViewAt(point);
	return view == fTopView ? NULL : view;
}

void BWindow::ViewDetaching(BView* view)
{
	if (fFocus == view)
		fFocus = NULL;
	if (fMouseCapture == view)
		fMouseCapture = NULL;
	if (fLastMouseView == view)
		fLastMouseView = NULL;
	if (fDefaultButton == view)
		fDefaultButton = NULL;
}

// --- focus and activity -----------------------------------------------------

void BWindow::NavigateFocus(bool forward)
{
	std::vector<BView*> list;
	for (BView* child : fTopView->fChildren)
		child->CollectNavigable(list);
	if (list.empty())
		return;
	auto it = std::find(list.begin(), list.end(), fFocus);
	size_t n = list.size();
	size_t next;
	if (it == list.end())
		next = forward ? 0 : n - 1;
	else
		next = ((size_t)(it - list.begin()) + (forward ? 1 : n - 1)) % n;
	list[next]->MakeFocus(true);
}

void BWindow::SetFocusView(BView* view)
{
	if (view != NULL)
		view->MakeFocus(true);
	else if (fFocus != NULL)
		fFocus->MakeFocus(false);
}

void BWindow::Activate(bool active)
{
	if (active && fDisplayWindow != NULL)
		Display::Get()->Activate(fDisplayWindow);
}

// --- pulses -----------------------------------------------------------------

void BWindow::SetPulseRate(bigtime_t rate)
{
	fPulseRate.store(rate < 0 ? 0 : rate);
	if (fPulseThread != NULL)
		fPulseThread->SetRate(fPulseRate.load());
}

void BWindow::StartPulses()
{
	if (fPulseThread == NULL)
		fPulseThread = new platform::PulseThread(this, fPulseRate.load());
}

void BWindow::PulseTree(BView* view)
{
	if (view->fFlags & B_PULSE_NEEDED)
		view->Pulse();
	// Pulse may add or remove children; walk a copy.
	std::vector<BView*> children = view->fChildren;
	for (BView* child : children)
		if (std::find(view->fChildren.begin(), view->fChildren.end(), child) != view->fChildren.end())
			PulseTree(child);
}

void BWindow::HandlePulse()
{
	if (fPulseThread != NULL)
		fPulseThread->Handled();
	// The timer may have posted this pulse just before the rate went to
	// zero; once SetPulseRate(0) has returned, no view gets another one.
	if (fPulseRate.load() <= 0)
		return;
	PulseTree(fTopView);
}

// --- drawing ----------------------------------------------------------------

void BWindow::InvalidateWindowRect(BRect rect)
{
	rect = rect & Bounds();
	if (!rect.IsValid())
		return;
	add_rect(fInvalid, rect);
	ScheduleUpdate();
}

void BWindow::NotePresent(BRect rect)
{
	rect = rect & Bounds();
	if (!rect.IsValid())
		return;
	add_rect(fToPresent, rect);
	ScheduleUpdate();
}

void BWindow::ScheduleUpdate()
{
	// On the window's own thread the end of the turn comes by itself.
	if (!fEverShown || Thread() < 0 || find_thread(NULL) == Thread())
		return;
	if (!fUpdatePosted.exchange(true))
		PostMessage(kMsgUpdate);
}

void BWindow::DrawViewTree(BView* view, BRect dirty)
{
	BRect area = view->VisibleWindowRect() & dirty;
	if (!area.IsValid())
		return;
	fUpdateClip = area;
	rgb_color color = view->fViewColor;
	bool transparent = color.red == B_TRANSPARENT_COLOR.red && color.green == B_TRANSPARENT_COLOR.green
		&& color.blue == B_TRANSPARENT_COLOR.blue && color.alpha == B_TRANSPARENT_COLOR.alpha;
	if (!transparent) {
		platform::Paint paint{color, color, B_OP_COPY, B_SOLID_HIGH, 0, 0};
		fCanvas->FillRect(PixelRect::From(area), PixelRect::From(area), paint);
	}
	if (view->fFlags & B_WILL_DRAW)
		view->Draw(view->ConvertFromWindow(area));
	std::vector<BView*> children = view->fChildren;
	for (BView* child : children)
		DrawViewTree(child, dirty);
}

void BWindow::DrawPending()
{
	if (fInvalid.empty())
		return;
	std::vector<BRect> dirty;
	dirty.swap(fInvalid);
	fInUpdate = true;
	for (const BRect& rect : dirty)
		DrawViewTree(fTopView, rect);
	fInUpdate = false;
	for (const BRect& rect : dirty)
		add_rect(fToPresent, rect);
}

void BWindow::PresentPending()
{
	if (fToPresent.empty() || fDisplayWindow == NULL)
		return;
	std::vector<BRect> rects;
	rects.swap(fToPresent);
	Display::Get()->Present(fDisplayWindow, fCanvas->Pixels(), fCanvas->Width(), fCanvas->Height(), rects);
}

void BWindow::UpdateIfNeeded()
{
	if (!IsLocked())
		return;
	DrawPending();
	PresentPending();
}

void BWindow::Flush()
{
	if (!IsLocked())
		return;
	PresentPending();
}

void BWindow::QueueDrained()
{
	DrawPending();
	PresentPending();
}

// --- messages ---------------------------------------------------------------

void BWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	switch (message->what) {
		case B_MOUSE_DOWN:
		case B_MOUSE_UP:
		case B_MOUSE_MOVED:
			HandleMouse(message);
			return;
		case B_MOUSE_WHEEL_CHANGED: {
			BPoint where;
			BView* view = message->FindPoint("where", &where) == B_OK ? FindView(where) : NULL;
			if (view == NULL)
				view = fFocus;
			if (view != NULL)
				view->MessageReceived(message);
			return;
		}
		case B_KEY_DOWN:
		case B_KEY_UP:
			HandleKey(message);
			return;
		case B_PULSE:
			HandlePulse();
			return;
		case kMsgUpdate:
			fUpdatePosted.store(false);
			return;
		case platform::kMsgDisplayFrameChanged: {
			BRect frame;
			if (message->FindRect("frame", &frame) != B_OK)
				return;
			if (frame.LeftTop() != fFrame.LeftTop())
				ApplyFramePosition(frame.LeftTop(), true);
			if (frame.Width() != fFrame.Width() || frame.Height() != fFrame.Height())
				ApplyFrameSize(frame.Width(), frame.Height(), true);
			return;
		}
		case B_WINDOW_RESIZED: {
			float width, height;
			if (message->FindFloat("width", &width) == B_OK
				&& message->FindFloat("height", &height) == B_OK)
				FrameResized(width, height);
			return;
		}
		case B_WINDOW_ACTIVATED: {
			bool active = false;
			message->FindBool("active", &active);
			fActive = active;
			WindowActivated(active);
			return;
		}
		case B_ZOOM:
			Zoom();
			return;
		default:
			BLooper::DispatchMessage(message, handler);
	}
}

void BWindow::MessageReceived(BMessage* message)
{
	BLooper::MessageReceived(message);
}

void BWindow::HandleMouse(BMessage* message)
{
	BPoint where;
	if (message->FindPoint("where", &where) != B_OK)
		return;
	int32 buttons = 0;
	message->FindInt32("buttons", &buttons);
	BView* under = FindView(where);
	auto local = [&](BView* view) {
		BPoint p = view->ConvertFromWindow(where);
		message->RemoveName("be:view_where");
		message->AddPoint("be:view_where", p);
		return p;
	};
	switch (message->what) {
		case B_MOUSE_DOWN:
			fMouseCapture = under;
			fLastButtons = buttons;
			if (under != NULL)
				under->MouseDown(local(under));
			break;
		case B_MOUSE_UP: {
			BView* target = fMouseCapture != NULL ? fMouseCapture : under;
			fMouseCapture = NULL;
			fLastButtons = buttons;
			if (target != NULL)
				target->MouseUp(local(target));
			break;
		}
		case B_MOUSE_MOVED: {
			BView* last = fLastMouseView;
			fLastMouseView = under;
			if (fMouseCapture != NULL) {
				BView* target = fMouseCapture;
				uint32 transit = under == target ? (last == target ? B_INSIDE_VIEW : B_ENTERED_VIEW)
					: (last == target ? B_EXITED_VIEW : B_OUTSIDE_VIEW);
				target->MouseMoved(local(target), transit, NULL);
				break;
			}
			if (under != last) {
				if (last != NULL)
					last->MouseMoved(local(last), B_EXITED_VIEW, NULL);
				// The exit hook may have removed the view under the pointer.
				if (under != NULL && fLastMouseView == under)
					under->MouseMoved(local(under), B_ENTERED_VIEW, NULL);
			} else if (under != NULL) {
				under->MouseMoved(local(under), B_INSIDE_VIEW, NULL);
			}
			break;
		}
	}
}

void BWindow::HandleKey(BMessage* message)
{
	const char* bytes = NULL;
	if (message->FindString("bytes", &bytes) != B_OK || bytes == NULL)
		return;
	int32 modifiers = 0;
	message->FindInt32("modifiers", &modifiers);
	int32 length = (int32)strlen(bytes);
	if (message->what == B_KEY_UP) {
		if (fFocus != NULL)
			fFocus->KeyUp(bytes, length);
		return;
	}
	if (bytes[0] == B_TAB && length == 1 && (modifiers & (B_CONTROL_KEY | B_COMMAND_KEY)) == 0) {
		NavigateFocus((modifiers & B_SHIFT_KEY) == 0);
		return;
	}
	if (bytes[0] == B_ENTER && length == 1 && fDefaultButton != NULL && fDefaultButton != fFocus) {
		fDefaultButton->KeyDown(bytes, length);
		return;
	}
	if (fFocus != NULL)
		fFocus->KeyDown(bytes, length);
}

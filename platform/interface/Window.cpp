// BWindow: its life (construction, showing, quitting) and its tree of views.
// The other jobs of a window have files of their own: WindowRegistry.cpp
// (the set of live windows), WindowFrame.cpp (frame, size limits, title),
// WindowFocus.cpp (focus and activation), WindowPulse.cpp (pulses),
// WindowPaint.cpp (the draw and present cycle) and WindowInput.cpp (routing
// of input and the window's own messages).
#include <Window.h>

#include <View.h>

#include "Canvas.h"
#include "Display.h"
#include "FontEngine.h"
#include "PulseThread.h"
#include "WindowRegistry.h"

using platform::Display;

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32 workspace)
	: BLooper(title, B_DISPLAY_PRIORITY), fFrame(frame), fTitle(title != NULL ? title : ""),
	  fType(type), fFlags(flags), fWorkspaces(workspace), fShowLevel(0), fEverShown(false),
	  fActive(false), fTopView(NULL), fFocus(NULL), fMouseCapture(NULL), fLastMouseView(NULL),
	  fDefaultButton(NULL), fLastButtons(0), fMinWidth(0), fMaxWidth(32768), fMinHeight(0),
	  fMaxHeight(32768), fCanvas(NULL), fDisplayWindow(NULL), fInUpdate(false),
	  fPulseRate(500000), fPulseViews(0), fPulseThread(NULL), fPulsePending(false),
	  fUpdatePosted(false)
{
	// Opening the display here makes a program without one fail at its
	// first window, with the message naming the display it tried.
	Display::Get();
	fCanvas = new platform::Canvas(0, 0);
	fCanvas->SetScale(Display::Get()->Scale());
	SizeCanvas();
	fTopView = new BView(Bounds(), "_top_view_", B_FOLLOW_ALL_SIDES, 0);
	fTopView->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	fTopView->AttachTo(this);
	platform::register_window(this);
}

BWindow::~BWindow()
{
	platform::unregister_window(this);
	// No timer again for this window, also while its views are detached.
	fPulseRate.store(0);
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
			ApplyScale(fDisplayWindow->scale.load());
		}
		// The first frame is drawn before the window appears.
		InvalidateWindowRect(Bounds());
		DrawPending();
		PresentPending();
		display->SetVisible(fDisplayWindow, true);
		// Text shaped for the first time in this run goes into the start-up
		// text cache now that the window is up: the next start finds it.
		platform::FontEngine::Instance().SaveIfChanged();
	}
	fEverShown = true;
	if (first)
		UpdatePulses();
	Unlock();
	if (first)
		Run();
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
	// Once off the screen: what this window's texts added to the start-up
	// text cache is kept for the next start.
	platform::FontEngine::Instance().SaveIfChanged();
	BLooper::Quit();
}

bool BWindow::QuitRequested()
{
	return true;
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

// BWindow's frame: moving and resizing (clamped to the size limits, which the
// display's window manager gets too), screen conversions, title and zoom.
#include <Window.h>

#include <algorithm>

#include <AppDefs.h>
#include <Message.h>
#include <View.h>

#include "Canvas.h"
#include "Display.h"
#include "InterfaceScale.h"

using platform::Display;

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
	SizeCanvas();
	fTopView->ResizeTo(width, height);
	InvalidateWindowRect(Bounds());
	if (notifyHook)
		FrameResized(width, height);
}

// The buffer is the logical size times the scale, rounded as the renderer
// rounds every edge.
void BWindow::SizeCanvas()
{
	float scale = fCanvas->Scale();
	fCanvas->Resize(platform::pixel_extent(fFrame.IntegerWidth() + 1, scale),
		platform::pixel_extent(fFrame.IntegerHeight() + 1, scale));
}

void BWindow::ApplyScale(float scale)
{
	if (scale <= 0 || scale == fCanvas->Scale())
		return;
	fCanvas->SetScale(scale);
	SizeCanvas();
	InvalidateWindowRect(Bounds());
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

void BWindow::ScreenChanged(BRect screenFrame, color_space depth) {}

// After a screen change: a window no longer wholly on the screen, or whose
// middle is on no monitor any more (one was switched off), moves onto the
// monitor nearest its middle, as far as it must and no further, keeping
// its size. Where it is larger than the monitor its left-top corner stays
// visible, since the title bar and the first controls are there. Pop-ups
// are placed afresh each time they open and are left alone.
void BWindow::KeepOnScreen()
{
	if (fDisplayWindow == NULL || fType == B_POPUP_MENU_WINDOW)
		return;
	Display* display = Display::Get();
	BRect screen = display->ScreenFrame();
	BPoint middle((fFrame.left + fFrame.right) / 2, (fFrame.top + fFrame.bottom) / 2);
	BPoint probe(std::clamp(middle.x, screen.left, screen.right),
		std::clamp(middle.y, screen.top, screen.bottom));
	BRect monitor = display->MonitorFrame(probe);
	bool onScreen = screen.Contains(fFrame);
	if (onScreen && monitor.Contains(middle))
		return;
	BRect area = onScreen ? monitor : (monitor & screen);
	if (!area.IsValid())
		area = screen;
	float left = std::max(std::min(fFrame.left, area.right - fFrame.Width()), area.left);
	float top = std::max(std::min(fFrame.top, area.bottom - fFrame.Height()), area.top);
	MoveTo(BPoint(left, top));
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

// BView: the view tree, coordinates, drawing state and the drawing calls,
// which hand their work to the window's Canvas.
#include <View.h>

#include <algorithm>
#include <cstring>

#include <AppDefs.h>
#include <Bitmap.h>
#include <Message.h>
#include <Window.h>

#include "Canvas.h"
#include "Display.h"

using platform::Canvas;
using platform::Paint;
using platform::PixelRect;

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
	: BHandler(name), fFrame(frame), fScrollOrigin(0, 0), fResizingMode(resizingMode),
	  fFlags(flags), fParent(NULL), fWindow(NULL), fHidden(false),
	  fViewColor(make_color(255, 255, 255)), fHighColor(make_color(0, 0, 0)),
	  fLowColor(make_color(255, 255, 255)), fDrawingMode(B_OP_COPY), fPenSize(1),
	  fPenLocation(0, 0), fFont(*be_plain_font)
{
}

BView::~BView()
{
	// Deleting a view that is still in a tree would leave its parent with a
	// dangling child; take it out first.
	if (fParent != NULL)
		fParent->RemoveChild(this);
	while (!fChildren.empty()) {
		BView* child = fChildren.back();
		fChildren.pop_back();
		child->fParent = NULL;
		delete child;
	}
}

// --- tree -------------------------------------------------------------------

void BView::AddChild(BView* child, BView* before)
{
	if (child == NULL || child->fParent != NULL || child == this)
		return;
	auto at = std::find(fChildren.begin(), fChildren.end(), before);
	fChildren.insert(before == NULL ? fChildren.end() : at, child);
	child->fParent = this;
	if (fWindow != NULL) {
		child->AttachTo(fWindow);
		child->CallAllAttached();
		child->Invalidate();
	}
}

bool BView::RemoveChild(BView* child)
{
	auto it = std::find(fChildren.begin(), fChildren.end(), child);
	if (child == NULL || it == fChildren.end())
		return false;
	BWindow* window = fWindow;
	if (window != NULL) {
		window->InvalidateWindowRect(child->VisibleWindowRect());
		child->CallAllDetached();
		child->DetachFrom(window);
	}
	fChildren.erase(std::find(fChildren.begin(), fChildren.end(), child));
	child->fParent = NULL;
	return true;
}

bool BView::RemoveSelf()
{
	return fParent != NULL && fParent->RemoveChild(this);
}

BView* BView::ChildAt(int32 index) const
{
	if (index < 0 || index >= (int32)fChildren.size())
		return NULL;
	return fChildren[index];
}

BView* BView::NextSibling() const
{
	if (fParent == NULL)
		return NULL;
	auto& list = fParent->fChildren;
	auto it = std::find(list.begin(), list.end(), this);
	return it == list.end() || it + 1 == list.end() ? NULL : *(it + 1);
}

BView* BView::PreviousSibling() const
{
	if (fParent == NULL)
		return NULL;
	auto& list = fParent->fChildren;
	auto it = std::find(list.begin(), list.end(), this);
	return it == list.end() || it == list.begin() ? NULL : *(it - 1);
}

BView* BView::Parent() const
{
	// The window's own root view is an implementation detail: views added
	// to the window directly have no parent.
	if (fParent != NULL && fWindow != NULL && fParent == fWindow->fTopView)
		return NULL;
	return fParent;
}

BView* BView::FindView(const char* name) const
{
	if (name == NULL)
		return NULL;
	for (BView* child : fChildren) {
		if (strcmp(child->Name(), name) == 0)
			return child;
		if (BView* found = child->FindView(name))
			return found;
	}
	return NULL;
}

void BView::AttachTo(BWindow* window)
{
	fWindow = window;
	window->AddHandler(this);
	AttachedToWindow();
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->AttachTo(window);
}

void BView::CallAllAttached()
{
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->CallAllAttached();
	AllAttached();
}

void BView::CallAllDetached()
{
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->CallAllDetached();
	AllDetached();
}

void BView::DetachFrom(BWindow* window)
{
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->DetachFrom(window);
	DetachedFromWindow();
	window->ViewDetaching(this);
	window->RemoveHandler(this);
	fWindow = NULL;
}

// --- geometry ---------------------------------------------------------------

BRect BView::Bounds() const
{
	return BRect(fScrollOrigin.x, fScrollOrigin.y, fScrollOrigin.x + fFrame.Width(),
		fScrollOrigin.y + fFrame.Height());
}

void BView::SetFrameInternal(BRect frame, bool notify)
{
	BRect old = fFrame;
	if (frame == old)
		return;
	if (fWindow != NULL)
		fWindow->InvalidateWindowRect(VisibleWindowRect());
	fFrame = frame;
	float dw = frame.Width() - old.Width(), dh = frame.Height() - old.Height();
	if (dw != 0 || dh != 0)
		LayoutChildren(dw, dh);
	if (fWindow != NULL)
		fWindow->InvalidateWindowRect(VisibleWindowRect());
	if (notify && (fFlags & B_FRAME_EVENTS) != 0) {
		if (frame.LeftTop() != old.LeftTop())
			FrameMoved(frame.LeftTop());
		if (dw != 0 || dh != 0)
			FrameResized(frame.Width(), frame.Height());
	}
}

void BView::MoveBy(float dx, float dy)
{
	SetFrameInternal(fFrame.OffsetByCopy(dx, dy), true);
}

void BView::MoveTo(BPoint where)
{
	SetFrameInternal(fFrame.OffsetToCopy(where), true);
}

void BView::ResizeBy(float dw, float dh)
{
	ResizeTo(fFrame.Width() + dw, fFrame.Height() + dh);
}

void BView::ResizeTo(float width, float height)
{
	SetFrameInternal(BRect(fFrame.left, fFrame.top, fFrame.left + width, fFrame.top + height), true);
}

static float follow(uint32 rule, float value, float delta)
{
	switch (rule) {
		case _B_FOLLOW_RIGHT_EDGE:
			return value + delta;
		case _B_FOLLOW_CENTER_EDGE:
			return value + delta / 2;
		default:
			return value;
	}
}

void BView::LayoutChildren(float dw, float dh)
{
	for (BView* child : fChildren) {
		uint32 mode = child->fResizingMode;
		BRect f = child->fFrame;
		BRect n(follow((mode >> 12) & 0xf, f.left, dw), follow((mode >> 8) & 0xf, f.top, dh),
			follow((mode >> 4) & 0xf, f.right, dw), follow(mode & 0xf, f.bottom, dh));
		child->SetFrameInternal(n, true);
	}
}

void BView::ScrollBy(float dx, float dy)
{
	ScrollTo(BPoint(fScrollOrigin.x + dx, fScrollOrigin.y + dy));
}

void BView::ScrollTo(BPoint where)
{
	if (where == fScrollOrigin)
		return;
	fScrollOrigin = where;
	Invalidate();
}

BPoint BView::ConvertToParent(BPoint p) const
{
	return p - fScrollOrigin + fFrame.LeftTop();
}

BRect BView::ConvertToParent(BRect r) const
{
	return BRect(ConvertToParent(r.LeftTop()), ConvertToParent(r.RightBottom()));
}

BPoint BView::ConvertFromParent(BPoint p) const
{
	return p - fFrame.LeftTop() + fScrollOrigin;
}

BRect BView::ConvertFromParent(BRect r) const
{
	return BRect(ConvertFromParent(r.LeftTop()), ConvertFromParent(r.RightBottom()));
}

BPoint BView::ConvertToWindow(BPoint p) const
{
	for (const BView* v = this; v != NULL; v = v->fParent)
		p = v->ConvertToParent(p);
	return p;
}

BRect BView::ConvertToWindow(BRect r) const
{
	BPoint d = ConvertToWindow(BPoint(0, 0));
	return r.OffsetByCopy(d);
}

BPoint BView::ConvertFromWindow(BPoint p) const
{
	return p - ConvertToWindow(BPoint(0, 0));
}

BRect BView::ConvertFromWindow(BRect r) const
{
	return r.OffsetByCopy(BPoint(0, 0) - ConvertToWindow(BPoint(0, 0)));
}

BPoint BView::ConvertToScreen(BPoint p) const
{
	p = ConvertToWindow(p);
	return fWindow != NULL ? fWindow->ConvertToScreen(p) : p;
}

BRect BView::ConvertToScreen(BRect r) const
{
	BPoint d = ConvertToScreen(BPoint(0, 0));
	return r.OffsetByCopy(d);
}

BPoint BView::ConvertFromScreen(BPoint p) const
{
	if (fWindow != NULL)
		p = fWindow->ConvertFromScreen(p);
	return ConvertFromWindow(p);
}

BRect BView::ConvertFromScreen(BRect r) const
{
	BPoint d = ConvertFromScreen(BPoint(0, 0));
	return r.OffsetByCopy(d);
}

BPoint BView::OriginInWindow() const
{
	return ConvertToWindow(BPoint(0, 0));
}

BRect BView::VisibleWindowRect() const
{
	BRect r = ConvertToWindow(Bounds());
	for (const BView* v = this; v != NULL; v = v->fParent) {
		if (v->fHidden)
			return BRect();
		if (v->fParent != NULL)
			r = r & v->fParent->ConvertToWindow(v->fParent->Bounds());
	}
	return r;
}

void BView::SetFlags(uint32 flags)
{
	fFlags = flags;
}

void BView::SetFont(const BFont* font, uint32 mask)
{
	if (font == NULL)
		return;
	if (mask & B_FONT_FAMILY_AND_STYLE)
		fFont.SetFace(font->Face());
	if (mask & B_FONT_SIZE)
		fFont.SetSize(font->Size());
}

// --- drawing ----------------------------------------------------------------

bool BView::BeginDraw(Canvas** canvas, BRect* clip) const
{
	if (fWindow == NULL || fWindow->fCanvas == NULL)
		return false;
	BRect visible = VisibleWindowRect();
	if (fWindow->fInUpdate)
		visible = visible & fWindow->fUpdateClip;
	if (!visible.IsValid())
		return false;
	*canvas = fWindow->fCanvas;
	*clip = visible;
	return true;
}

void BView::EndDraw(BRect clip) const
{
	if (!fWindow->fInUpdate)
		fWindow->NotePresent(clip);
}

static Paint make_paint(const BView* view, BPoint origin, const pattern& p)
{
	PixelRect o = PixelRect::From(BRect(origin, origin));
	return Paint{view->HighColor(), view->LowColor(), view->DrawingMode(), p, o.left, o.top};
}

void BView::FillRect(BRect rect, pattern p)
{
	Canvas* canvas;
	BRect clip;
	if (!BeginDraw(&canvas, &clip))
		return;
	BPoint o = OriginInWindow();
	canvas->FillRect(PixelRect::From(rect.OffsetByCopy(o)), PixelRect::From(clip), make_paint(this, o, p));
	EndDraw(clip);
}

void BView::StrokeRect(BRect rect, pattern p)
{
	Canvas* canvas;
	BRect clip;
	if (!BeginDraw(&canvas, &clip))
		return;
	BPoint o = OriginInWindow();
	canvas->StrokeRect(PixelRect::From(rect.OffsetByCopy(o)), PixelRect::From(clip), make_paint(this, o, p));
	EndDraw(clip);
}

void BView::StrokeLine(BPoint start, BPoint end, pattern p)
{
	fPenLocation = end;
	Canvas* canvas;
	BRect clip;
	if (!BeginDraw(&canvas, &clip))
		return;
	BPoint o = OriginInWindow();
	canvas->StrokeLine(start.x + o.x, start.y + o.y, end.x + o.x, end.y + o.y, fPenSize,
		PixelRect::From(clip), make_paint(this, o, p));
	EndDraw(clip);
}

void BView::StrokeLine(BPoint end, pattern p)
{
	StrokeLine(fPenLocation, end, p);
}

void BView::FillEllipse(BRect rect, pattern p)
{
	Canvas* canvas;
	BRect clip;
	if (!BeginDraw(&canvas, &clip))
		return;
	BPoint o = OriginInWindow();
	canvas->FillEllipse(PixelRect::From(rect.OffsetByCopy(o)), PixelRect::From(clip), make_paint(this, o, p));
	EndDraw(clip);
}

void BView::StrokeEllipse(BRect rect, pattern p)
{
	Canvas* canvas;
	BRect clip;
	if (!BeginDraw(&canvas, &clip))
		return;
	BPoint o = OriginInWindow();
	canvas->StrokeEllipse(PixelRect::From(rect.OffsetByCopy(o)), PixelRect::From(clip), make_paint(this, o, p));
	EndDraw(clip);
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination)
{
	Canvas* canvas;
	BRect clip;
	if (bitmap == NULL || !BeginDraw(&canvas, &clip))
		return;
	BPoint o = OriginInWindow();
	canvas->DrawBitmap(bitmap, PixelRect::From(source), PixelRect::From(destination.OffsetByCopy(o)),
		PixelRect::From(clip), fDrawingMode);
	EndDraw(clip);
}

void BView::DrawBitmap(const BBitmap* bitmap, BPoint where)
{
	if (bitmap == NULL)
		return;
	BRect b = bitmap->Bounds();
	DrawBitmap(bitmap, b, b.OffsetToCopy(where));
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect destination)
{
	if (bitmap != NULL)
		DrawBitmap(bitmap, bitmap->Bounds(), destination);
}

void BView::DrawBitmap(const BBitmap* bitmap)
{
	DrawBitmap(bitmap, fPenLocation);
}

void BView::DrawString(const char* string, int32 length, BPoint where)
{
	if (string == NULL)
		return;
	length = (int32)strnlen(string, length < 0 ? 0 : (size_t)length);
	Canvas* canvas;
	BRect clip;
	float advance;
	if (BeginDraw(&canvas, &clip)) {
		BPoint o = OriginInWindow();
		advance = canvas->DrawString(string, length, where.x + o.x, where.y + o.y, fFont,
			PixelRect::From(clip), make_paint(this, o, B_SOLID_HIGH));
		EndDraw(clip);
	} else {
		advance = fFont.StringWidth(string, length);
	}
	fPenLocation = BPoint(where.x + advance, where.y);
}

void BView::DrawString(const char* string, BPoint where)
{
	if (string != NULL)
		DrawString(string, (int32)strlen(string), where);
}

void BView::DrawString(const char* string)
{
	DrawString(string, fPenLocation);
}

void BView::DrawString(const char* string, int32 length)
{
	DrawString(string, length, fPenLocation);
}

void BView::Invalidate()
{
	Invalidate(Bounds());
}

void BView::Invalidate(BRect rect)
{
	if (fWindow == NULL)
		return;
	fWindow->InvalidateWindowRect(ConvertToWindow(rect) & VisibleWindowRect());
}

void BView::Flush() const
{
	if (fWindow != NULL)
		fWindow->Flush();
}

void BView::Sync() const
{
	Flush();
}

// --- input ------------------------------------------------------------------

void BView::GetMouse(BPoint* where, uint32* buttons, bool checkQueue)
{
	BPoint screen;
	uint32 held = 0;
	if (platform::Display::Get()->GetPointer(&screen, &held) != B_OK)
		screen = BPoint(0, 0);
	if (where != NULL)
		*where = ConvertFromScreen(screen);
	if (buttons != NULL)
		*buttons = held;
}

void BView::MakeFocus(bool focus)
{
	if (fWindow == NULL)
		return;
	if (focus) {
		BView* previous = fWindow->fFocus;
		if (previous == this)
			return;
		fWindow->fFocus = NULL;
		if (previous != NULL)
			previous->MakeFocus(false);
		fWindow->fFocus = this;
	} else if (fWindow->fFocus == this) {
		fWindow->fFocus = NULL;
	}
}

bool BView::IsFocus() const
{
	return fWindow != NULL && fWindow->fFocus == this;
}

status_t BView::SetMouseEventMask(uint32 mask, uint32 options)
{
	if (fWindow == NULL)
		return B_NO_INIT;
	if (mask & B_POINTER_EVENTS)
		fWindow->CaptureMouse(this);
	return B_OK;
}

void BView::Hide()
{
	if (fHidden)
		return;
	if (fWindow != NULL)
		fWindow->InvalidateWindowRect(VisibleWindowRect());
	fHidden = true;
}

void BView::Show()
{
	if (!fHidden)
		return;
	fHidden = false;
	Invalidate();
}

BView* BView::ViewAt(BPoint windowPoint)
{
	if (fHidden || !VisibleWindowRect().Contains(windowPoint))
		return NULL;
	for (auto it = fChildren.rbegin(); it != fChildren.rend(); ++it)
		if (BView* hit = (*it)->ViewAt(windowPoint))
			return hit;
	return this;
}

void BView::CollectNavigable(std::vector<BView*>& list)
{
	if (fHidden)
		return;
	if (fFlags & B_NAVIGABLE)
		list.push_back(this);
	for (BView* child : fChildren)
		child->CollectNavigable(list);
}

// --- hooks ------------------------------------------------------------------

void BView::Draw(BRect updateRect) {}
void BView::MouseDown(BPoint where) {}
void BView::MouseUp(BPoint where) {}
void BView::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) {}
void BView::KeyDown(const char* bytes, int32 numBytes) {}
void BView::KeyUp(const char* bytes, int32 numBytes) {}
void BView::AttachedToWindow() {}
void BView::AllAttached() {}
void BView::DetachedFromWindow() {}
void BView::AllDetached() {}
void BView::FrameMoved(BPoint newPosition) {}
void BView::FrameResized(float newWidth, float newHeight) {}
void BView::Pulse() {}
void BView::WindowActivated(bool active) {}

void BView::MessageReceived(BMessage* message)
{
	if (message->what == B_MOUSE_WHEEL_CHANGED && fParent != NULL) {
		fParent->MessageReceived(message);
		return;
	}
	BHandler::MessageReceived(message);
}

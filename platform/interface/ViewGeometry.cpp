// BView's geometry: frame and bounds, moving, resizing (children follow
// their resizing modes), scrolling, and conversions between the view's,
// its parent's, the window's and the screen's coordinates.
#include <View.h>

#include <algorithm>

#include <Window.h>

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

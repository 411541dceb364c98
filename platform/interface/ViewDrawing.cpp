// BView's drawing calls: each is clipped to the view, its ancestors and the
// area being updated, and handed to the window's Canvas; drawing outside
// Draw() paints at once and asks the window to present it.
#include <View.h>

#include <algorithm>
#include <cstring>

#include <Bitmap.h>
#include <Window.h>

#include "Canvas.h"

using platform::Canvas;
using platform::Paint;
using platform::PixelRect;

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

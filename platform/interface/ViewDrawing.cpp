// BView's drawing calls: each is clipped to the view, its ancestors and the
// area being updated, and handed to the window's Canvas; drawing outside
// Draw() paints at once and asks the window to present it. Views draw in
// logical units; the Canvas's ToPixels puts every rectangle and clip on the
// buffer's pixels at the window's scale.
#include <View.h>

#include <algorithm>
#include <cmath>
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
	canvas->FillRect(canvas->ToPixels(rect.OffsetByCopy(o)), canvas->ToPixels(clip), make_paint(this, o, p));
	EndDraw(clip);
}

void BView::StrokeRect(BRect rect, pattern p)
{
	Canvas* canvas;
	BRect clip;
	if (!BeginDraw(&canvas, &clip))
		return;
	BPoint o = OriginInWindow();
	if (canvas->Scale() == 1) {
		canvas->StrokeRect(canvas->ToPixels(rect.OffsetByCopy(o)), canvas->ToPixels(clip),
			make_paint(this, o, p));
	} else {
		// Each side is a row or column of logical pixels, as at scale 1.
		PixelRect l = PixelRect::From(rect.OffsetByCopy(o));
		if (!l.IsEmpty()) {
			Paint paint = make_paint(this, o, p);
			PixelRect pixelClip = canvas->ToPixels(clip);
			auto side = [&](int32 left, int32 top, int32 right, int32 bottom) {
				if (right >= left && bottom >= top)
					canvas->FillRect(canvas->ToPixels(BRect(left, top, right, bottom)), pixelClip, paint);
			};
			side(l.left, l.top, l.right, l.top);
			if (l.bottom != l.top)
				side(l.left, l.bottom, l.right, l.bottom);
			side(l.left, l.top + 1, l.left, l.bottom - 1);
			if (l.right != l.left)
				side(l.right, l.top + 1, l.right, l.bottom - 1);
		}
	}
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
	float scale = canvas->Scale();
	if (scale == 1) {
		canvas->StrokeLine(start.x + o.x, start.y + o.y, end.x + o.x, end.y + o.y, fPenSize,
			canvas->ToPixels(clip), make_paint(this, o, p));
	} else if (start.x == end.x || start.y == end.y) {
		// Straight lines (nearly all an interface draws) are the band of
		// logical pixels the pen covers at scale 1, so they meet the
		// rectangles beside them exactly.
		int32 pen = std::max<int32>(1, (int32)std::floor(fPenSize + 0.5f));
		float before = (float)((pen - 1) / 2), after = (float)(pen / 2);
		BRect band(std::min(start.x, end.x), std::min(start.y, end.y), std::max(start.x, end.x),
			std::max(start.y, end.y));
		band.OffsetBy(o);
		band = BRect(std::floor(band.left + 0.5f), std::floor(band.top + 0.5f),
			std::floor(band.right + 0.5f), std::floor(band.bottom + 0.5f));
		if (start.y == end.y)
			band = BRect(band.left, band.top - before, band.right, band.bottom + after);
		else
			band = BRect(band.left - before, band.top, band.right + after, band.bottom);
		canvas->FillRect(canvas->ToPixels(band), canvas->ToPixels(clip), make_paint(this, o, p));
	} else {
		// Slanted ones run between the centres of their end pixels, with
		// the pen widened by the scale. The renderer puts the extra pixel
		// of an even pen after the centre, so such a line starts half a
		// pixel earlier to cover its logical pixels.
		float pen = std::floor(std::max(1.0f, fPenSize) * scale + 0.5f);
		float shift = (int32)pen % 2 == 0 ? 0.5f : 0;
		auto centre = [scale, shift](float v) {
			return (std::floor(v + 0.5f) + 0.5f) * scale - 0.5f - shift;
		};
		canvas->StrokeLine(centre(start.x + o.x), centre(start.y + o.y), centre(end.x + o.x),
			centre(end.y + o.y), pen, canvas->ToPixels(clip), make_paint(this, o, p));
	}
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
	canvas->FillEllipse(canvas->ToPixels(rect.OffsetByCopy(o)), canvas->ToPixels(clip), make_paint(this, o, p));
	EndDraw(clip);
}

void BView::StrokeEllipse(BRect rect, pattern p)
{
	Canvas* canvas;
	BRect clip;
	if (!BeginDraw(&canvas, &clip))
		return;
	BPoint o = OriginInWindow();
	int32 thickness = std::max<int32>(1, (int32)std::floor(canvas->Scale() + 0.5f));
	canvas->StrokeEllipse(canvas->ToPixels(rect.OffsetByCopy(o)), canvas->ToPixels(clip),
		make_paint(this, o, p), thickness);
	EndDraw(clip);
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination)
{
	Canvas* canvas;
	BRect clip;
	if (bitmap == NULL || !BeginDraw(&canvas, &clip))
		return;
	BPoint o = OriginInWindow();
	canvas->DrawBitmap(bitmap, PixelRect::From(source), canvas->ToPixels(destination.OffsetByCopy(o)),
		canvas->ToPixels(clip), fDrawingMode);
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
			canvas->ToPixels(clip), make_paint(this, o, B_SOLID_HIGH));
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

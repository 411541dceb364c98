// The software renderer: draws into a window's 32-bit buffer (0x00RRGGBB,
// the layout B_RGB32 and the X server's TrueColor images share). Every call
// takes a clipping rectangle in buffer pixels and draws nothing outside it.
// The buffer is the window's logical size times the interface scale
// (InterfaceScale.h); ToPixels converts the window kit's rectangles, and
// patterns, text and bitmaps are drawn at the scale.
//
// Threads: a Canvas belongs to its window and is used by the thread holding
// that window's lock. Text goes through the shared FontEngine, which has its
// own lock.
#pragma once

#include <vector>

#include <Font.h>
#include <GraphicsDefs.h>
#include <Rect.h>

class BBitmap;

namespace platform {

// A rectangle of whole pixels, both edges included; empty when r < l or
// b < t.
struct PixelRect {
	int32 left, top, right, bottom;

	bool IsEmpty() const { return right < left || bottom < top; }
	PixelRect Intersect(const PixelRect& o) const;
	// Rounds a rectangle of the interface's coordinates to the pixels it
	// covers: (0, 0, 15, 15) is 16 × 16 pixels.
	static PixelRect From(BRect rect);
	BRect ToRect() const { return BRect(left, top, right, bottom); }
};

// Drawing state that every primitive needs.
struct Paint {
	rgb_color high;
	rgb_color low;
	drawing_mode mode;
	pattern pat;
	// Window position of the view's (0, 0) in whole logical units (buffer
	// pixels at scale 1), so patterns line up with the view's coordinates
	// however the view sits in the window.
	int32 patternOriginX;
	int32 patternOriginY;
};

class Canvas {
public:
	Canvas(int32 width, int32 height);

	int32 Width() const { return fWidth; }
	int32 Height() const { return fHeight; }
	const uint32* Pixels() const { return fPixels.data(); }
	uint32 PixelAt(int32 x, int32 y) const;
	PixelRect Rect() const { return PixelRect{0, 0, fWidth - 1, fHeight - 1}; }
	// Keeps the overlapping part; new pixels are white.
	void Resize(int32 width, int32 height);

	// Pixels per logical unit; 1 unless the window is on a scaled screen.
	float Scale() const { return fScale; }
	void SetScale(float scale) { fScale = scale; }
	// The buffer pixels a rectangle of window coordinates covers.
	PixelRect ToPixels(BRect logical) const;

	void FillRect(PixelRect rect, PixelRect clip, const Paint& paint);
	void StrokeRect(PixelRect rect, PixelRect clip, const Paint& paint);
	// Lines of pen width 1 or more, ends included.
	void StrokeLine(float x0, float y0, float x1, float y1, float penSize, PixelRect clip,
		const Paint& paint);
	void FillEllipse(PixelRect rect, PixelRect clip, const Paint& paint);
	// The outline is `thickness` pixels wide (the scale's share of one
	// logical pixel).
	void StrokeEllipse(PixelRect rect, PixelRect clip, const Paint& paint, int32 thickness = 1);
	// Copies `source` (bitmap pixels) of `bitmap` into `destination`
	// (buffer pixels). When sizes differ it scales to the nearest pixel at
	// scale 1 (what the window asked for, pixel for pixel) and bilinearly
	// at any other scale, so icons stay smooth on a scaled screen.
	void DrawBitmap(const BBitmap* bitmap, PixelRect source, PixelRect destination,
		PixelRect clip, drawing_mode mode);
	// Text in the high colour, its coverage blended over what is there, so
	// anti-aliased edges look right on any background. `x` and `baseline`
	// are window coordinates; the glyphs are shaped and rasterised at the
	// font's size times the scale. Returns the logical advance, the width
	// BFont::StringWidth measures.
	float DrawString(const char* utf8, int32 length, float x, float baseline, const BFont& font,
		PixelRect clip, const Paint& paint);

private:
	void Plot(int32 x, int32 y, const Paint& paint);
	void Span(int32 y, int32 x0, int32 x1, PixelRect clip, const Paint& paint);
	void DrawBitmapSmooth(const BBitmap* bitmap, PixelRect source, PixelRect destination,
		PixelRect r, drawing_mode mode);

	int32 fWidth;
	int32 fHeight;
	float fScale = 1;
	std::vector<uint32> fPixels;
};

uint32 pack_color(rgb_color color);
rgb_color unpack_color(uint32 pixel);

}  // namespace platform

// Pixel-level drawing for windows: rectangles, patterns, lines, ellipses,
// bitmaps through the colour map and anti-aliased text.
#include "Canvas.h"

#include <algorithm>
#include <cmath>

#include <Bitmap.h>
#include <ColorMap.h>

#include "FontEngine.h"
#include "InterfaceScale.h"

namespace platform {

PixelRect PixelRect::Intersect(const PixelRect& o) const
{
	return PixelRect{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
		std::min(bottom, o.bottom)};
}

PixelRect PixelRect::From(BRect rect)
{
	// Pixel centres sit on whole coordinates; rounding keeps (0, 0, 15, 15)
	// at exactly 16 pixels and puts fractional edges on the nearest pixel.
	return PixelRect{(int32)std::floor(rect.left + 0.5f), (int32)std::floor(rect.top + 0.5f),
		(int32)std::floor(rect.right + 0.5f), (int32)std::floor(rect.bottom + 0.5f)};
}

uint32 pack_color(rgb_color c)
{
	return ((uint32)c.red << 16) | ((uint32)c.green << 8) | (uint32)c.blue;
}

rgb_color unpack_color(uint32 p)
{
	return make_color((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff, 255);
}

static inline uint32 blend(uint32 dst, rgb_color src, uint32 alpha)
{
	if (alpha >= 255)
		return pack_color(src);
	if (alpha == 0)
		return dst;
	uint32 inv = 255 - alpha;
	uint32 r = (((dst >> 16) & 0xff) * inv + src.red * alpha + 127) / 255;
	uint32 g = (((dst >> 8) & 0xff) * inv + src.green * alpha + 127) / 255;
	uint32 b = ((dst & 0xff) * inv + src.blue * alpha + 127) / 255;
	return (r << 16) | (g << 8) | b;
}

Canvas::Canvas(int32 width, int32 height)
	: fWidth(std::max<int32>(width, 0)), fHeight(std::max<int32>(height, 0)),
	  fPixels((size_t)fWidth * fHeight, 0x00ffffff)
{
}

uint32 Canvas::PixelAt(int32 x, int32 y) const
{
	if (x < 0 || y < 0 || x >= fWidth || y >= fHeight)
		return 0;
	return fPixels[(size_t)y * fWidth + x];
}

PixelRect Canvas::ToPixels(BRect logical) const
{
	BRect r = pixel_rect(logical, fScale);
	return PixelRect{(int32)r.left, (int32)r.top, (int32)r.right, (int32)r.bottom};
}

void Canvas::Resize(int32 width, int32 height)
{
	width = std::max<int32>(width, 0);
	height = std::max<int32>(height, 0);
	if (width == fWidth && height == fHeight)
		return;
	std::vector<uint32> pixels((size_t)width * height, 0x00ffffff);
	int32 w = std::min(width, fWidth), h = std::min(height, fHeight);
	for (int32 y = 0; y < h; y++)
		std::copy_n(&fPixels[(size_t)y * fWidth], w, &pixels[(size_t)y * width]);
	fPixels.swap(pixels);
	fWidth = width;
	fHeight = height;
}

// One pixel under the paint's pattern and mode. Clear pattern bits are the
// low colour; under B_OP_OVER they are left out, as transparent. A pattern's
// cell is one logical pixel, so at a scale it covers several.
inline void Canvas::Plot(int32 x, int32 y, const Paint& paint)
{
	int32 lx = fScale == 1 ? x : logical_index(x, fScale);
	int32 ly = fScale == 1 ? y : logical_index(y, fScale);
	int32 px = (lx - paint.patternOriginX) & 7, py = (ly - paint.patternOriginY) & 7;
	bool high = paint.pat.data[py] & (0x80 >> px);
	uint32& dst = fPixels[(size_t)y * fWidth + x];
	const rgb_color& c = high ? paint.high : paint.low;
	switch (paint.mode) {
		case B_OP_OVER:
			if (high)
				dst = pack_color(c);
			break;
		case B_OP_ALPHA:
			dst = blend(dst, c, c.alpha);
			break;
		case B_OP_INVERT:
			if (high)
				dst ^= 0x00ffffff;
			break;
		default:
			dst = pack_color(c);
			break;
	}
}

void Canvas::Span(int32 y, int32 x0, int32 x1, PixelRect clip, const Paint& paint)
{
	clip = clip.Intersect(Rect());
	if (y < clip.top || y > clip.bottom)
		return;
	if (x0 > x1)
		std::swap(x0, x1);
	x0 = std::max(x0, clip.left);
	x1 = std::min(x1, clip.right);
	for (int32 x = x0; x <= x1; x++)
		Plot(x, y, paint);
}

void Canvas::FillRect(PixelRect rect, PixelRect clip, const Paint& paint)
{
	PixelRect r = rect.Intersect(clip).Intersect(Rect());
	if (r.IsEmpty())
		return;
	bool solid = true;
	for (uint8 row : paint.pat.data)
		solid = solid && row == 0xff;
	if (solid && paint.mode != B_OP_ALPHA && paint.mode != B_OP_INVERT) {
		uint32 value = pack_color(paint.high);
		for (int32 y = r.top; y <= r.bottom; y++)
			std::fill_n(&fPixels[(size_t)y * fWidth + r.left], r.right - r.left + 1, value);
		return;
	}
	for (int32 y = r.top; y <= r.bottom; y++)
		for (int32 x = r.left; x <= r.right; x++)
			Plot(x, y, paint);
}

void Canvas::StrokeRect(PixelRect rect, PixelRect clip, const Paint& paint)
{
	if (rect.IsEmpty())
		return;
	FillRect(PixelRect{rect.left, rect.top, rect.right, rect.top}, clip, paint);
	if (rect.bottom != rect.top)
		FillRect(PixelRect{rect.left, rect.bottom, rect.right, rect.bottom}, clip, paint);
	if (rect.bottom - rect.top > 1) {
		FillRect(PixelRect{rect.left, rect.top + 1, rect.left, rect.bottom - 1}, clip, paint);
		if (rect.right != rect.left)
			FillRect(PixelRect{rect.right, rect.top + 1, rect.right, rect.bottom - 1}, clip, paint);
	}
}

void Canvas::StrokeLine(float fx0, float fy0, float fx1, float fy1, float penSize, PixelRect clip,
	const Paint& paint)
{
	clip = clip.Intersect(Rect());
	int32 x0 = (int32)std::floor(fx0 + 0.5f), y0 = (int32)std::floor(fy0 + 0.5f);
	int32 x1 = (int32)std::floor(fx1 + 0.5f), y1 = (int32)std::floor(fy1 + 0.5f);
	int32 pen = std::max<int32>(1, (int32)std::floor(penSize + 0.5f));
	int32 before = (pen - 1) / 2, after = pen / 2;
	int32 dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
	int32 sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
	int32 err = dx + dy;
	bool steep = -dy > dx;
	for (;;) {
		// Wide pens widen the line across its main direction.
		if (steep)
			Span(y0, x0 - before, x0 + after, clip, paint);
		else
			for (int32 y = y0 - before; y <= y0 + after; y++)
				if (x0 >= clip.left && x0 <= clip.right && y >= clip.top && y <= clip.bottom)
					Plot(x0, y, paint);
		if (x0 == x1 && y0 == y1)
			break;
		int32 e2 = 2 * err;
		if (e2 >= dy) {
			err += dy;
			x0 += sx;
		}
		if (e2 <= dx) {
			err += dx;
			y0 += sy;
		}
	}
}

// Ellipses are drawn by rows: for each row the horizontal extent of the
// ellipse inscribed in the rectangle's pixels.
static bool ellipse_row(PixelRect rect, int32 y, int32* x0, int32* x1)
{
	double cx = (rect.left + rect.right) / 2.0, cy = (rect.top + rect.bottom) / 2.0;
	double rx = (rect.right - rect.left + 1) / 2.0, ry = (rect.bottom - rect.top + 1) / 2.0;
	double ny = (y + 0.5 - (cy + 0.5)) / ry;
	double k = 1.0 - ny * ny;
	if (k < 0)
		return false;
	double half = rx * std::sqrt(k);
	*x0 = (int32)std::ceil(cx + 0.5 - half - 0.5);
	*x1 = (int32)std::floor(cx + 0.5 + half - 0.5);
	return *x0 <= *x1;
}

void Canvas::FillEllipse(PixelRect rect, PixelRect clip, const Paint& paint)
{
	for (int32 y = rect.top; y <= rect.bottom; y++) {
		int32 x0, x1;
		if (ellipse_row(rect, y, &x0, &x1))
			Span(y, x0, x1, clip, paint);
	}
}

void Canvas::StrokeEllipse(PixelRect rect, PixelRect clip, const Paint& paint, int32 thickness)
{
	if (thickness > 1) {
		// A ring: each row of the ellipse less the row of the one inset by
		// the thickness.
		PixelRect inner{rect.left + thickness, rect.top + thickness, rect.right - thickness,
			rect.bottom - thickness};
		for (int32 y = rect.top; y <= rect.bottom; y++) {
			int32 x0, x1, i0, i1;
			if (!ellipse_row(rect, y, &x0, &x1))
				continue;
			if (inner.IsEmpty() || y < inner.top || y > inner.bottom
				|| !ellipse_row(inner, y, &i0, &i1)) {
				Span(y, x0, x1, clip, paint);
				continue;
			}
			Span(y, x0, i0 - 1, clip, paint);
			Span(y, i1 + 1, x1, clip, paint);
		}
		return;
	}
	int32 prev0 = 0, prev1 = -1;
	for (int32 y = rect.top; y <= rect.bottom + 1; y++) {
		int32 x0 = 0, x1 = -1;
		bool row = y <= rect.bottom && ellipse_row(rect, y, &x0, &x1);
		if (row) {
			// The outline of a row reaches as far as the row above or below
			// differs, so steep parts have no gaps.
			int32 n0 = 0, n1 = -1;
			bool next = y + 1 <= rect.bottom && ellipse_row(rect, y + 1, &n0, &n1);
			int32 inner0 = x0, inner1 = x1;
			if (prev1 >= prev0 && next) {
				inner0 = std::max(prev0, n0) - 1;
				inner1 = std::min(prev1, n1) + 1;
			}
			if (y == rect.top || y == rect.bottom || !next || prev1 < prev0) {
				Span(y, x0, x1, clip, paint);
			} else {
				Span(y, x0, std::max(x0, inner0), clip, paint);
				Span(y, std::min(x1, inner1), x1, clip, paint);
			}
		}
		prev0 = x0;
		prev1 = x1;
	}
}

void Canvas::DrawBitmap(const BBitmap* bitmap, PixelRect source, PixelRect destination,
	PixelRect clip, drawing_mode mode)
{
	if (bitmap == NULL || bitmap->InitCheck() != B_OK || bitmap->Bits() == NULL)
		return;
	BRect b = bitmap->Bounds();
	PixelRect bounds{0, 0, b.IntegerWidth(), b.IntegerHeight()};
	source = source.Intersect(bounds);
	if (source.IsEmpty() || destination.IsEmpty())
		return;
	PixelRect r = destination.Intersect(clip).Intersect(Rect());
	if (r.IsEmpty())
		return;
	const uint8* bits = (const uint8*)bitmap->Bits();
	int32 bpr = bitmap->BytesPerRow();
	int32 sw = source.right - source.left + 1, sh = source.bottom - source.top + 1;
	int32 dw = destination.right - destination.left + 1, dh = destination.bottom - destination.top + 1;
	if (fScale != 1 && (sw != dw || sh != dh)) {
		DrawBitmapSmooth(bitmap, source, destination, r, mode);
		return;
	}
	const ColorMap& map = ColorMap::Instance();
	color_space space = bitmap->ColorSpace();
	bool skipTransparent = mode == B_OP_OVER || mode == B_OP_ALPHA;
	for (int32 y = r.top; y <= r.bottom; y++) {
		int32 sy = source.top + (int32)((int64)(y - destination.top) * sh / dh);
		const uint8* row = bits + (size_t)sy * bpr;
		uint32* out = &fPixels[(size_t)y * fWidth];
		for (int32 x = r.left; x <= r.right; x++) {
			int32 sx = source.left + (int32)((int64)(x - destination.left) * sw / dw);
			switch (space) {
				case B_CMAP8: {
					uint8 index = row[sx];
					if (index == B_TRANSPARENT_MAGIC_CMAP8 && skipTransparent)
						break;
					out[x] = pack_color(map.ColorForIndex(index));
					break;
				}
				case B_RGB32:
				case B_RGBA32: {
					const uint8* p = row + sx * 4;
					rgb_color c = make_color(p[2], p[1], p[0], p[3]);
					if (mode == B_OP_ALPHA && space == B_RGBA32)
						out[x] = blend(out[x], c, c.alpha);
					else if (mode == B_OP_OVER && c.red == B_TRANSPARENT_COLOR.red
						&& c.green == B_TRANSPARENT_COLOR.green && c.blue == B_TRANSPARENT_COLOR.blue)
						break;
					else
						out[x] = pack_color(c);
					break;
				}
				case B_RGB24: {
					const uint8* p = row + sx * 3;
					out[x] = pack_color(make_color(p[2], p[1], p[0]));
					break;
				}
				case B_GRAY8:
					out[x] = pack_color(make_color(row[sx], row[sx], row[sx]));
					break;
				case B_GRAY1:
					out[x] = (row[sx / 8] & (0x80 >> (sx & 7))) ? 0 : 0x00ffffff;
					break;
				default:
					break;
			}
		}
	}
}

namespace {

// A bitmap pixel as premultiplied red, green, blue and alpha (0–255); the
// pixels a mode leaves out are fully transparent.
struct Premultiplied {
	float r, g, b, a;
};

Premultiplied sample(const uint8* row, int32 x, color_space space, drawing_mode mode,
	const ColorMap& map)
{
	bool skipTransparent = mode == B_OP_OVER || mode == B_OP_ALPHA;
	rgb_color c;
	float alpha = 255;
	switch (space) {
		case B_CMAP8:
			if (row[x] == B_TRANSPARENT_MAGIC_CMAP8 && skipTransparent)
				return {0, 0, 0, 0};
			c = map.ColorForIndex(row[x]);
			break;
		case B_RGB32:
		case B_RGBA32: {
			const uint8* p = row + x * 4;
			c = make_color(p[2], p[1], p[0], p[3]);
			if (mode == B_OP_ALPHA && space == B_RGBA32)
				alpha = c.alpha;
			else if (mode == B_OP_OVER && c.red == B_TRANSPARENT_COLOR.red
				&& c.green == B_TRANSPARENT_COLOR.green && c.blue == B_TRANSPARENT_COLOR.blue)
				return {0, 0, 0, 0};
			break;
		}
		case B_RGB24: {
			const uint8* p = row + x * 3;
			c = make_color(p[2], p[1], p[0]);
			break;
		}
		case B_GRAY8:
			c = make_color(row[x], row[x], row[x]);
			break;
		case B_GRAY1: {
			uint8 v = (row[x / 8] & (0x80 >> (x & 7))) ? 0 : 255;
			c = make_color(v, v, v);
			break;
		}
		default:
			return {0, 0, 0, 0};
	}
	float k = alpha / 255;
	return {c.red * k, c.green * k, c.blue * k, alpha};
}

}  // namespace

// Bilinear scaling: each destination pixel's centre is mapped into the
// source and the four nearest source pixels are mixed, premultiplied so
// transparent neighbours do not darken the edges.
void Canvas::DrawBitmapSmooth(const BBitmap* bitmap, PixelRect source, PixelRect destination,
	PixelRect r, drawing_mode mode)
{
	const uint8* bits = (const uint8*)bitmap->Bits();
	int32 bpr = bitmap->BytesPerRow();
	int32 sw = source.right - source.left + 1, sh = source.bottom - source.top + 1;
	int32 dw = destination.right - destination.left + 1, dh = destination.bottom - destination.top + 1;
	const ColorMap& map = ColorMap::Instance();
	color_space space = bitmap->ColorSpace();
	float kx = (float)sw / dw, ky = (float)sh / dh;
	for (int32 y = r.top; y <= r.bottom; y++) {
		float fy = std::clamp((y - destination.top + 0.5f) * ky - 0.5f, 0.0f, (float)(sh - 1));
		int32 y0 = (int32)fy, y1 = std::min(y0 + 1, sh - 1);
		float wy = fy - y0;
		const uint8* row0 = bits + (size_t)(source.top + y0) * bpr;
		const uint8* row1 = bits + (size_t)(source.top + y1) * bpr;
		uint32* out = &fPixels[(size_t)y * fWidth];
		for (int32 x = r.left; x <= r.right; x++) {
			float fx = std::clamp((x - destination.left + 0.5f) * kx - 0.5f, 0.0f, (float)(sw - 1));
			int32 x0 = (int32)fx, x1 = std::min(x0 + 1, sw - 1);
			float wx = fx - x0;
			Premultiplied p[4] = {sample(row0, source.left + x0, space, mode, map),
				sample(row0, source.left + x1, space, mode, map),
				sample(row1, source.left + x0, space, mode, map),
				sample(row1, source.left + x1, space, mode, map)};
			float w[4] = {(1 - wx) * (1 - wy), wx * (1 - wy), (1 - wx) * wy, wx * wy};
			Premultiplied m{0, 0, 0, 0};
			for (int32 i = 0; i < 4; i++) {
				m.r += p[i].r * w[i];
				m.g += p[i].g * w[i];
				m.b += p[i].b * w[i];
				m.a += p[i].a * w[i];
			}
			if (m.a < 0.5f)
				continue;
			uint32 dst = out[x];
			float inv = 1 - m.a / 255;
			auto mix = [&](float src, int32 shift) {
				float v = src + ((dst >> shift) & 0xff) * inv;
				return (uint32)std::clamp((int32)(v + 0.5f), 0, 255) << shift;
			};
			out[x] = mix(m.r, 16) | mix(m.g, 8) | mix(m.b, 0);
		}
	}
}

float Canvas::DrawString(const char* utf8, int32 length, float x, float baseline, const BFont& font,
	PixelRect clip, const Paint& paint)
{
	clip = clip.Intersect(Rect());
	FontEngine& engine = FontEngine::Instance();
	std::lock_guard<std::mutex> lock(engine.Lock());
	// At a scale the text is laid out and rasterised at the scaled size, as
	// it would be at scale 1 with a font that much bigger; the advance the
	// caller gets stays the logical one, the width StringWidth measures.
	float advance = fScale == 1 ? 0 : engine.ShapeLocked(font.Face(), font.Size(), utf8, length).width;
	float size = font.Size() * fScale;
	x *= fScale;
	baseline *= fScale;
	const ShapedText& shaped = engine.ShapeLocked(font.Face(), size, utf8, length);
	if (fScale == 1)
		advance = shaped.width;
	for (const ShapedGlyph& placed : shaped.glyphs) {
		const Glyph* glyph = engine.GlyphLocked(placed.font, size, placed.index);
		if (glyph == NULL)
			continue;
		int32 gx = (int32)std::floor(x + placed.x + 0.5f) + glyph->left;
		int32 gy = (int32)std::floor(baseline + placed.y + 0.5f) - glyph->top;
		bool color = !glyph->color.empty();
		for (int32 row = 0; row < glyph->height; row++) {
			int32 y = gy + row;
			if (y < clip.top || y > clip.bottom)
				continue;
			for (int32 col = 0; col < glyph->width; col++) {
				int32 px = gx + col;
				if (px < clip.left || px > clip.right)
					continue;
				uint32& dst = fPixels[(size_t)y * fWidth + px];
				size_t at = (size_t)row * glyph->width + col;
				if (color) {
					// Colour glyphs keep their own colours; the high colour's
					// alpha still fades them in B_OP_ALPHA.
					uint32 src = glyph->color[at];
					uint32 fade = paint.mode == B_OP_ALPHA ? paint.high.alpha : 255;
					uint32 a = (src >> 24) * fade / 255;
					if (a == 0)
						continue;
					uint32 out = 0;
					for (int32 c = 0; c < 3; c++) {
						uint32 s = ((src >> (c * 8)) & 0xff) * fade / 255;
						uint32 d = (dst >> (c * 8)) & 0xff;
						out |= std::min(255u, s + d * (255 - a) / 255) << (c * 8);
					}
					dst = out;
					continue;
				}
				uint32 alpha = glyph->coverage[at];
				if (alpha == 0)
					continue;
				if (paint.mode == B_OP_ALPHA)
					alpha = alpha * paint.high.alpha / 255;
				dst = blend(dst, paint.high, alpha);
			}
		}
	}
	return advance;
}

}  // namespace platform

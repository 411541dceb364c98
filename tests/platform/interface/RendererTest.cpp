// The software renderer on its own: patterns, drawing modes, colour-mapped
// bitmaps, clipping and text, checked pixel by pixel.
#include <gtest/gtest.h>

#include <Bitmap.h>
#include <ColorMap.h>
#include <Utf8.h>

#include "Canvas.h"
#include "FontEngine.h"

using platform::Canvas;
using platform::Paint;
using platform::PixelRect;

namespace {

// Pixels read back from a canvas are compared as red, green and blue in the low 24 bits.
constexpr uint32 kWhite = 0xffffff, kBlack = 0x000000, kGrey = 0x808080;
// Each byte is one row, with its high bit leftmost. The four-pixel stripe moves one pixel left per
// row, so a pattern shifted in x or y shows up in the checks.
const pattern kStripes = {{0x0f, 0x1e, 0x3c, 0x78, 0xf0, 0xe1, 0xc3, 0x87}};

// High is black and low is white, with the pattern starting at the buffer's corner, so a set bit
// reads as kBlack and a clear one as kWhite.
Paint paint(drawing_mode mode, pattern p = B_SOLID_HIGH)
{
	return Paint{make_color(0, 0, 0), make_color(255, 255, 255), mode, p, 0, 0};
}

void fill_all(Canvas& canvas, uint32 pixel)
{
	// Both colours are the same, so the whole buffer gets the one value.
	Paint p{platform::unpack_color(pixel), platform::unpack_color(pixel), B_OP_COPY, B_SOLID_HIGH, 0, 0};
	canvas.FillRect(canvas.Rect(), canvas.Rect(), p);
}

}  // namespace

TEST(RendererTest, PatternSetBitsTakeHighClearBitsLowOrNothingUnderOver)
{
	for (drawing_mode mode : {B_OP_COPY, B_OP_OVER}) {
		Canvas canvas(16, 16);
		// Grey differs from both paint colours, so a pixel left alone under B_OP_OVER can be told
		// from one painted white.
		fill_all(canvas, kGrey);
		canvas.FillRect(PixelRect{0, 0, 15, 15}, canvas.Rect(), paint(mode, kStripes));
		for (int32 y = 0; y < 16; y++)
			for (int32 x = 0; x < 16; x++) {
				// At (4, 0) the mask is 0x08 and row 0 is 0x0f, so the bit is set and black is
				// expected. At (0, 0) it is clear: white under copy, grey under over.
				bool set = kStripes.data[y % 8] & (0x80 >> (x % 8));
				uint32 expected = set ? kBlack : (mode == B_OP_OVER ? kGrey : kWhite);
				ASSERT_EQ(canvas.PixelAt(x, y), expected) << "mode " << mode << " at " << x << "," << y;
			}
	}
}

TEST(RendererTest, PatternFollowsTheViewOriginNotTheBuffer)
{
	Canvas canvas(20, 10);
	Paint p = paint(B_OP_COPY, kStripes);
	p.patternOriginX = 3;
	p.patternOriginY = 2;
	// Buffer pixel (7, 2) is pattern pixel (4, 0), which is set, and (3, 2) is pattern pixel (0,
	// 0), which is clear. Counting from the buffer's corner would give the opposite colour at each
	// of the three points checked.
	canvas.FillRect(canvas.Rect(), canvas.Rect(), p);
	// Pattern pixel (0, 0) of a view placed at (3, 2) is row 0's high bit.
	EXPECT_EQ(canvas.PixelAt(3, 2), kStripes.data[0] & 0x80 ? kBlack : kWhite);
	EXPECT_EQ(canvas.PixelAt(3 + 4, 2), kStripes.data[0] & 0x08 ? kBlack : kWhite);
	EXPECT_EQ(canvas.PixelAt(3, 2 + 4), kStripes.data[4] & 0x80 ? kBlack : kWhite);
}

TEST(RendererTest, FillAndStrokeStayInsideRectAndClip)
{
	struct Case {
		const char* what;
		PixelRect rect;
		PixelRect clip;
		bool stroke;
	} cases[] = {
		{"fill inside", {2, 2, 5, 6}, {0, 0, 9, 9}, false},
		{"fill clipped", {2, 2, 8, 8}, {4, 0, 9, 5}, false},
		{"fill beyond buffer", {-5, -5, 20, 3}, {-100, -100, 100, 100}, false},
		{"stroke", {1, 1, 8, 8}, {0, 0, 9, 9}, true},
		{"stroke clipped", {1, 1, 8, 8}, {0, 0, 4, 9}, true},
	};
	for (const Case& c : cases) {
		Canvas canvas(10, 10);
		if (c.stroke)
			canvas.StrokeRect(c.rect, c.clip, paint(B_OP_COPY));
		else
			canvas.FillRect(c.rect, c.clip, paint(B_OP_COPY));
		for (int32 y = 0; y < 10; y++)
			for (int32 x = 0; x < 10; x++) {
				// The expected picture is worked out pixel by pixel from inclusive edges. For the
				// clipped stroke, (4, 4) must stay white: the clip cuts the outline but adds no
				// edge of its own.
				bool inRect = x >= c.rect.left && x <= c.rect.right && y >= c.rect.top && y <= c.rect.bottom;
				bool onEdge = x == c.rect.left || x == c.rect.right || y == c.rect.top || y == c.rect.bottom;
				bool inClip = x >= c.clip.left && x <= c.clip.right && y >= c.clip.top && y <= c.clip.bottom;
				bool drawn = inRect && inClip && (!c.stroke || onEdge);
				ASSERT_EQ(canvas.PixelAt(x, y), drawn ? kBlack : kWhite) << c.what << " at " << x << "," << y;
			}
	}
}

TEST(RendererTest, RectangleFromInterfaceCoordinatesCoversBothEdges)
{
	PixelRect r = PixelRect::From(BRect(0, 0, 15, 15));
	EXPECT_EQ(r.right - r.left + 1, 16);
	EXPECT_EQ(r.bottom - r.top + 1, 16);
	// With inclusive edges a single pixel has right equal to left, so a right edge one less than
	// the left is the empty rectangle.
	EXPECT_TRUE(PixelRect::From(BRect(3, 3, 2, 2)).IsEmpty());
}

TEST(RendererTest, LineIncludesBothEnds)
{
	Canvas canvas(10, 10);
	canvas.StrokeLine(1, 1, 8, 5, 1, canvas.Rect(), paint(B_OP_COPY));
	EXPECT_EQ(canvas.PixelAt(1, 1), kBlack);
	EXPECT_EQ(canvas.PixelAt(8, 5), kBlack);
	EXPECT_EQ(canvas.PixelAt(8, 1), kWhite);
	int32 drawn = 0;
	for (int32 x = 0; x < 10; x++)
		for (int32 y = 0; y < 10; y++)
			drawn += canvas.PixelAt(x, y) == kBlack;
	// The line spans columns 1 to 8 but only rows 1 to 5, so stepping along x gives 8 pixels
	// without gaps or doubles.
	EXPECT_EQ(drawn, 8);  // one pixel per column of a shallow line
}

TEST(RendererTest, Cmap8BitmapUsesColourMapAndOverSkipsTransparentIndex)
{
	const platform::ColorMap& map = platform::ColorMap::Instance();
	uint8 red = map.IndexForColor(255, 0, 0);
	BBitmap bitmap(BRect(0, 0, 3, 3), B_CMAP8);
	ASSERT_EQ(bitmap.InitCheck(), B_OK);
	uint8* bits = (uint8*)bitmap.Bits();
	// Rows are stepped by BytesPerRow, which may be larger than the width because of padding. The
	// transparent index goes on the diagonal.
	for (int32 y = 0; y < 4; y++)
		for (int32 x = 0; x < 4; x++)
			bits[y * bitmap.BytesPerRow() + x] = x == y ? B_TRANSPARENT_MAGIC_CMAP8 : red;
	uint32 redPixel = platform::pack_color(map.ColorForIndex(red));
	uint32 magic = platform::pack_color(map.ColorForIndex(B_TRANSPARENT_MAGIC_CMAP8));
	for (drawing_mode mode : {B_OP_OVER, B_OP_COPY}) {
		Canvas canvas(6, 6);
		fill_all(canvas, kGrey);
		canvas.DrawBitmap(&bitmap, PixelRect{0, 0, 3, 3}, PixelRect{1, 1, 4, 4}, canvas.Rect(), mode);
		for (int32 y = 0; y < 4; y++)
			for (int32 x = 0; x < 4; x++) {
				// The magic index is see-through under B_OP_OVER alone; a copy writes the colour
				// the map holds for it.
				uint32 expected = x != y ? redPixel : mode == B_OP_OVER ? kGrey : magic;
				EXPECT_EQ(canvas.PixelAt(x + 1, y + 1), expected) << "mode " << mode << " at " << x << "," << y;
			}
		// The bitmap lands on 1 to 4 in both directions, so the border around it keeps the grey.
		EXPECT_EQ(canvas.PixelAt(0, 0), kGrey);
		EXPECT_EQ(canvas.PixelAt(5, 5), kGrey);
	}
}

TEST(RendererTest, BitmapScalesToDestinationAndClips)
{
	BBitmap bitmap(BRect(0, 0, 1, 1), B_RGB32);
	uint32* bits = (uint32*)bitmap.Bits();
	bits[0] = 0xff0000;
	bits[1] = 0x00ff00;
	// BytesPerRow is in bytes and bits points to 32-bit pixels, hence the division by 4 to reach
	// the second row.
	bits[bitmap.BytesPerRow() / 4] = 0x0000ff;
	bits[bitmap.BytesPerRow() / 4 + 1] = 0xffffff;
	Canvas canvas(4, 4);
	// Each source pixel becomes a block of 2 by 2, so (1, 1) is still the first pixel and (2, 0)
	// the second. The clip ends at row 2, halfway through the lower blocks.
	canvas.DrawBitmap(&bitmap, PixelRect{0, 0, 1, 1}, PixelRect{0, 0, 3, 3}, PixelRect{0, 0, 3, 2}, B_OP_COPY);
	EXPECT_EQ(canvas.PixelAt(1, 1), 0xff0000u);
	EXPECT_EQ(canvas.PixelAt(2, 0), 0x00ff00u);
	EXPECT_EQ(canvas.PixelAt(0, 2), 0x0000ffu);
	EXPECT_EQ(canvas.PixelAt(0, 3), kWhite) << "row 3 is outside the clip";
}

TEST(RendererTest, TextDrawsInsideClipOnly)
{
	if (platform::FontEngine::Instance().FacePath(B_PLAIN_FACE_KIND).empty())
		GTEST_SKIP() << "fontconfig found no font (install fonts-dejavu-core)";
	Canvas canvas(80, 20);
	PixelRect clip{0, 0, 29, 19};
	float advance = canvas.DrawString("Hamburg", 7, 2, 15, *be_plain_font, clip, paint(B_OP_COPY));
	// The text starts at x = 2, so an advance above 30 takes it past the clip's edge at 29.
	// Without that, finding nothing outside would prove little. The advance is the full width, not
	// the clipped one.
	EXPECT_GT(advance, 30);
	EXPECT_FLOAT_EQ(advance, be_plain_font->StringWidth("Hamburg"));
	int32 inside = 0, outside = 0;
	for (int32 y = 0; y < 20; y++)
		for (int32 x = 0; x < 80; x++)
			(x <= 29 ? inside : outside) += canvas.PixelAt(x, y) != kWhite;
	EXPECT_GT(inside, 20);
	EXPECT_EQ(outside, 0);
}

TEST(RendererTest, Utf8DecodingTakesMultiByteCharactersAndRejectsBrokenOnes)
{
	struct Case {
		const char* bytes;
		std::vector<uint32> codes;
	} cases[] = {
		{"a\xc3\xa9", {'a', 0xe9}},
		{"settings\xe2\x80\xa6", {'s', 'e', 't', 't', 'i', 'n', 'g', 's', 0x2026}},
		{"\xf0\x9f\x99\x82", {0x1f642}},
		{"\xe2\x80", {0xfffd, 0xfffd}},
		{"\xff" "b", {0xfffd, 'b'}},
	};
	// A broken sequence gives one 0xfffd per bad byte: the cut-off e2 80 gives two, and after ff
	// the plain 'b' is still read. In a good one, c3 a9 gives 0xe9.
	for (const Case& c : cases) {
		std::vector<uint32> got;
		const char* p = c.bytes;
		const char* end = p + strlen(p);
		// next_utf8 moves p forward itself and is given the end so that a cut-off character can be
		// recognised. The loop relies on each call taking at least one byte, even a bad one.
		while (p < end)
			got.push_back(platform::next_utf8(&p, end));
		EXPECT_EQ(got, c.codes) << c.bytes;
	}
}

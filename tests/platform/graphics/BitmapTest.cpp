// BBitmap geometry, zeroed start and SetBits conversions.
#include <Bitmap.h>
#include <ColorMap.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Checks how BBitmap lays out its memory and how SetBits fills it, by comparing raw bytes with
// sizes worked out by hand or with answers from ColorMap. Rows are padded to a multiple of four
// bytes, so code that looks for a pixel must step by BytesPerRow() and not by the width. Each test
// builds its own bitmaps, and the conversion tests read the one shared ColorMap instance.
TEST(BitmapTest, SizesAndRowPadding)
{
	struct Case {
		BRect bounds;
		color_space space;
		int32 bytesPerRow;
		int32 length;
	};
	// Three B_RGB24 pixels need 9 bytes and are padded to 12; three B_GRAY8 pixels need 3 and take
	// 4, so three rows make 12.
	const Case cases[] = {
		{BRect(0, 0, 31, 31), B_CMAP8, 32, 1024},
		{BRect(0, 0, 15, 15), B_CMAP8, 16, 256},
		{BRect(0, 0, 4, 1), B_CMAP8, 8, 16},	// 5 bytes padded to 8
		{BRect(10, 20, 41, 51), B_CMAP8, 32, 1024},	// origin does not matter
		{BRect(0, 0, 31, 31), B_RGB32, 128, 4096},
		{BRect(0, 0, 2, 0), B_RGB24, 12, 12},
		{BRect(0, 0, 2, 2), B_GRAY8, 4, 12},
	};
	for (const Case& c : cases) {
		BBitmap bitmap(c.bounds, c.space);
		ASSERT_EQ(bitmap.InitCheck(), B_OK);
		EXPECT_EQ(bitmap.BytesPerRow(), c.bytesPerRow);
		EXPECT_EQ(bitmap.BitsLength(), c.length);
		// Bounds move to the origin and keep their size: (10, 20, 41, 51) comes back as (0, 0, 31,
		// 31).
		EXPECT_EQ(bitmap.Bounds(), BRect(0, 0, c.bounds.Width(), c.bounds.Height()));
		EXPECT_EQ(bitmap.ColorSpace(), c.space);
		std::vector<uint8> zero(c.length, 0);
		EXPECT_EQ(memcmp(bitmap.Bits(), zero.data(), c.length), 0) << "new bits must be zero";
	}
}

TEST(BitmapTest, InvalidBoundsOrSpaceFailCleanly)
{
	BBitmap inverted(BRect(0, 0, -1, 5), B_CMAP8);
	EXPECT_NE(inverted.InitCheck(), B_OK);
	EXPECT_FALSE(inverted.IsValid());
	EXPECT_EQ(inverted.Bits(), nullptr);
	EXPECT_EQ(inverted.BitsLength(), 0);
	// The bounds are valid here, so the failure must come from the colour space.
	BBitmap noSpace(BRect(0, 0, 3, 3), B_NO_COLOR_SPACE);
	EXPECT_NE(noSpace.InitCheck(), B_OK);
	// SetBits on a failed bitmap is a no-op, not a crash.
	uint8 data[4] = {1, 2, 3, 4};
	noSpace.SetBits(data, 4, 0, B_CMAP8);
}

TEST(BitmapTest, FlagsAreKept)
{
	BBitmap views(BRect(0, 0, 31, 31), B_CMAP8, true);
	EXPECT_TRUE(views.Flags() & B_BITMAP_ACCEPTS_VIEWS);
	BBitmap plain(BRect(0, 0, 31, 31), B_CMAP8);
	EXPECT_FALSE(plain.Flags() & B_BITMAP_ACCEPTS_VIEWS);
	BBitmap flagged(BRect(0, 0, 15, 15), B_BITMAP_ACCEPTS_VIEWS, B_CMAP8);
	EXPECT_TRUE(flagged.Flags() & B_BITMAP_ACCEPTS_VIEWS);
	EXPECT_EQ(flagged.BitsLength(), 256);
}

TEST(BitmapTest, SetBitsSameSpaceCopiesAndClipsAtTheEnd)
{
	BBitmap bitmap(BRect(0, 0, 15, 15), B_CMAP8);
	// The 300 bytes are 44 more than the bitmap holds. Steps of 7 give 256 different values before
	// one repeats, so a copy from a wrong offset would not match.
	std::vector<uint8> data(300);
	for (size_t i = 0; i < data.size(); i++)
		data[i] = (uint8)(i * 7);
	bitmap.SetBits(data.data(), (int32)data.size(), 0, B_CMAP8);
	EXPECT_EQ(memcmp(bitmap.Bits(), data.data(), 256), 0);

	BBitmap partial(BRect(0, 0, 15, 15), B_CMAP8);
	partial.SetBits(data.data(), 10, 250, B_CMAP8);	// only 6 bytes fit
	const uint8* bits = (const uint8*)partial.Bits();
	// The byte before the offset must stay untouched.
	EXPECT_EQ(bits[249], 0);
	EXPECT_EQ(memcmp(bits + 250, data.data(), 6), 0);
	partial.SetBits(data.data(), 10, 256, B_CMAP8);	// past the end: nothing
	partial.SetBits(data.data(), 10, -1, B_CMAP8);
	EXPECT_EQ(memcmp(bits + 250, data.data(), 6), 0);
}

TEST(BitmapTest, SetBitsConvertsRgb32ThroughTheColourMap)
{
	const platform::ColorMap& map = platform::ColorMap::Instance();
	// 5 pixels wide, so the CMAP8 rows carry 3 bytes of padding that the
	// conversion must skip.
	BBitmap bitmap(BRect(0, 0, 4, 1), B_CMAP8);
	const rgb_color pixels[10] = {
		{255, 163, 0, 255}, {0, 0, 0, 255}, {255, 209, 127, 255}, {119, 116, 119, 0},
		{216, 216, 216, 255}, {1, 2, 3, 255}, {255, 255, 255, 0}, {64, 162, 255, 255},
		{100, 106, 188, 255}, {49, 61, 225, 255},
	};
	std::vector<uint8> rgb32;
	for (const rgb_color& c : pixels) {
		// In memory a B_RGB32 pixel is blue, green, red, alpha.
		rgb32.push_back(c.blue);
		rgb32.push_back(c.green);
		rgb32.push_back(c.red);
		rgb32.push_back(c.alpha);
	}
	bitmap.SetBits(rgb32.data(), (int32)rgb32.size(), 0, B_RGB32);
	const uint8* bits = (const uint8*)bitmap.Bits();
	for (int i = 0; i < 10; i++) {
		// The source rows are unpadded but the bitmap's are not: pixel 7 is row 1, column 2, so it
		// lands at 1 * 8 + 2 = 10.
		int position = (i / 5) * bitmap.BytesPerRow() + i % 5;
		// Pixel 3 is the transparent colour, which IndexForColor would map to a visible entry, so
		// its index is named here.
		uint8 expected = i == 3 ? B_TRANSPARENT_MAGIC_CMAP8
			: map.IndexForColor(pixels[i].red, pixels[i].green, pixels[i].blue);
		EXPECT_EQ(bits[position], expected) << "pixel " << i;
	}
	// Padding stays zero.
	EXPECT_EQ(bits[5], 0);
	EXPECT_EQ(bits[7], 0);
	// RGB32 ignores alpha: white with alpha 0 is still white.
	EXPECT_EQ(map.ColorForIndex(bits[8 + 1]), make_color(255, 255, 255));
}

TEST(BitmapTest, Cmap8ToRgb32AndBack)
{
	const platform::ColorMap& map = platform::ColorMap::Instance();
	uint8 indexes[4] = {0, 17, 216, B_TRANSPARENT_MAGIC_CMAP8};
	BBitmap rgb(BRect(0, 0, 3, 0), B_RGBA32);
	rgb.SetBits(indexes, 4, 0, B_CMAP8);
	const uint8* bits = (const uint8*)rgb.Bits();
	for (int i = 0; i < 4; i++) {
		rgb_color c = map.ColorForIndex(indexes[i]);
		EXPECT_EQ(bits[i * 4 + 0], c.blue);
		EXPECT_EQ(bits[i * 4 + 1], c.green);
		EXPECT_EQ(bits[i * 4 + 2], c.red);
		EXPECT_EQ(bits[i * 4 + 3], c.alpha);
	}
	BBitmap back(BRect(0, 0, 3, 0), B_CMAP8);
	// The way back is exact only if each colour finds its own index again and the transparent
	// pixel returns as B_TRANSPARENT_MAGIC_CMAP8.
	back.SetBits(rgb.Bits(), rgb.BitsLength(), 0, B_RGBA32);
	EXPECT_EQ(memcmp(back.Bits(), indexes, 4), 0);
}

}  // namespace

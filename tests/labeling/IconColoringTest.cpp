// The tint and the flat fill, checked against the colouring rule worked
// through the real colour map.
#include "IconColoring.h"
#include "LabelPalette.h"

#include "EngineTestSupport.h"

namespace {

using platform::ColorMap;

uint8
index_of(rgb_color c)
{
	return ColorMap::Instance().BruteForceIndexForColor(c.red, c.green, c.blue);
}

TEST(IconColoringTest, WorkedBlends)
{
	struct Case {
		rgb_color pixel, label, blended;
	};
	const Case cases[] = {
		{{255, 255, 255, 255}, Orange, {255, 209, 127, 255}},
		{{0, 0, 0, 255}, Orange, {127, 81, 0, 255}},
		{{152, 152, 152, 255}, Blue, {100, 106, 188, 255}},
		{{255, 255, 255, 255}, Black, {127, 127, 127, 255}},
		{{255, 203, 0, 255}, Blue, {152, 132, 112, 255}},
	};
	const ColorMap& map = ColorMap::Instance();
	for (const Case& c : cases) {
		uint8 start = index_of(c.pixel);
		ASSERT_EQ(map.ColorForIndex(start), c.pixel) << "worked pixels are map colours";
		unsigned char data[3] = {start, B_TRANSPARENT_MAGIC_CMAP8, start};
		tint_icon_data(data, 3, c.label);
		EXPECT_EQ(data[0], index_of(c.blended));
		EXPECT_EQ(data[1], B_TRANSPARENT_MAGIC_CMAP8);
		EXPECT_EQ(data[2], data[0]);
	}
}

TEST(IconColoringTest, WholeIconMatchesTheRuleAndAlphaIsIgnored)
{
	enginetest::Bytes icon = enginetest::make_icon(32, 3);
	// Every index once, so the per-call memo of blends is exercised fully.
	for (int i = 0; i < 255; i++)
		icon[(size_t)(100 + i)] = (uint8)i;
	const rgb_color colours[] = {Orange, Red, Lavender, LightBlue, Blue, Green, Black};
	for (const rgb_color& colour : colours) {
		enginetest::Bytes data = icon;
		tint_icon_data(data.data(), (int)data.size(), colour);
		EXPECT_EQ(data, enginetest::expected_tint(icon, colour));

		rgb_color translucent = colour;
		translucent.alpha = 0;
		enginetest::Bytes other = icon;
		tint_icon_data(other.data(), (int)other.size(), translucent);
		EXPECT_EQ(other, data);
	}
}

TEST(IconColoringTest, TransparentDataAndEmptyLengthsAreUnchanged)
{
	enginetest::Bytes clear(256, B_TRANSPARENT_MAGIC_CMAP8);
	tint_icon_data(clear.data(), (int)clear.size(), Red);
	color_icon(clear.data(), (int)clear.size(), Red);
	EXPECT_EQ(clear, enginetest::Bytes(256, B_TRANSPARENT_MAGIC_CMAP8));

	unsigned char data[2] = {10, 20};
	tint_icon_data(data, 0, Red);
	tint_icon_data(data, -5, Red);
	color_icon(data, 0, Red);
	EXPECT_EQ(data[0], 10);
	EXPECT_EQ(data[1], 20);
}

TEST(IconColoringTest, TintIsNotIdempotent)
{
	unsigned char data[1] = {index_of({255, 255, 255, 255})};
	tint_icon_data(data, 1, Black);
	uint8 once = data[0];
	tint_icon_data(data, 1, Black);
	EXPECT_NE(data[0], once);
}

TEST(IconColoringTest, ColorIconFillsTheVisibleSquareOnly)
{
	enginetest::Bytes icon(256, B_TRANSPARENT_MAGIC_CMAP8);
	for (int y = 4; y < 12; y++)
		for (int x = 4; x < 12; x++)
			icon[(size_t)(y * 16 + x)] = (uint8)(x + y);
	enginetest::Bytes data = icon;
	color_icon(data.data(), (int)data.size(), Lavender);
	for (size_t i = 0; i < data.size(); i++) {
		if (icon[i] == B_TRANSPARENT_MAGIC_CMAP8)
			EXPECT_EQ(data[i], B_TRANSPARENT_MAGIC_CMAP8) << i;
		else
			EXPECT_EQ(data[i], index_of(Lavender)) << i;
	}
}

}  // namespace

// The colour swatch: it hands back exactly the colour it was given, shows it
// inside a 2-unit margin, and ignores clicks.
#include <gtest/gtest.h>

#include <DisplayTesting.h>
#include <View.h>
#include <Window.h>

#include "ColorBox.h"
#include "TestEnvironment.h"

namespace {

bool same(rgb_color a, rgb_color b)
{
	return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

}  // namespace

TEST(ColorBox, GivesBackTheColourByteForByte)
{
	const rgb_color cases[] = {{255, 163, 0, 255}, {1, 2, 3, 0}, {0, 0, 0, 7}, {193, 122, 255, 128}};
	for (const rgb_color& first : cases) {
		ColorBox box(BRect(5, 5, 25, 25), first);
		EXPECT_TRUE(same(box.GetColor(), first));
		rgb_color second = {first.blue, first.red, first.green, (uint8)(first.alpha ^ 0xff)};
		box.SetColor(second);
		EXPECT_TRUE(same(box.GetColor(), second));
	}
}

TEST(ColorBox, InnerViewLeavesTwoUnitMargin)
{
	ColorBox box(BRect(5, 30, 25, 50), make_color(10, 20, 30));
	BView* inner = box.FindView("color_view");
	ASSERT_NE(inner, nullptr);
	EXPECT_EQ(inner->Frame(), BRect(2, 2, 18, 18));
	EXPECT_EQ(box.Frame(), BRect(5, 30, 25, 50));
}

TEST(ColorBox, ShowsItsColourAndIgnoresClicks)
{
	test::Watchdog watchdog(60, "swatch window");
	platform::testing::use_offscreen_display();

	BWindow* window = new BWindow(BRect(300, 300, 360, 360), "swatch test", B_TITLED_WINDOW,
		B_NOT_RESIZABLE);
	ColorBox* box = new ColorBox(BRect(10, 10, 30, 30), make_color(0, 167, 0));
	window->AddChild(box);
	window->Show();

	platform::DisplayWindow* shown = platform::testing::find_window("swatch test");
	ASSERT_NE(shown, nullptr);
	rgb_color inside = platform::testing::pixel_at(shown, 20, 20);
	EXPECT_EQ(inside.red, 0);
	EXPECT_EQ(inside.green, 167);
	EXPECT_EQ(inside.blue, 0);
	// The margin shows the box, not the colour.
	rgb_color margin = platform::testing::pixel_at(shown, 11, 11);
	EXPECT_FALSE(margin.red == 0 && margin.green == 167 && margin.blue == 0);

	ASSERT_EQ(platform::testing::click(BPoint(320, 320)), B_OK);
	ASSERT_TRUE(window->Lock());
	EXPECT_TRUE(same(box->GetColor(), make_color(0, 167, 0)));
	window->Quit();
}

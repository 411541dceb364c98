// The barber pole: the tile's movement in both directions, the flags Start
// and Stop leave, and what a pulse draws in an offscreen window.
#include <gtest/gtest.h>

#include <DisplayTesting.h>
#include <InterfaceDefs.h>
#include <Window.h>

#include "BarberPole.h"
#include "TestEnvironment.h"

namespace {

const uint8 kStart[8] = {0x0F, 0x1E, 0x3C, 0x78, 0xF0, 0xE1, 0xC3, 0x87};

bool tile_is(const pattern& tile, const uint8 (&rows)[8])
{
	for (int i = 0; i < 8; i++) {
		if (tile.data[i] != rows[i])
			return false;
	}
	return true;
}

}  // namespace

TEST(BarberPoleTest, TileStepsOneRowPerPulseAndComesBackAfterEight)
{
	struct Case {
		int direction;
		uint8 firstRowAfterOne;
	};
	// Direction 0 rotates the rows upward, anything else downward.
	const Case cases[] = {{0, 0x1E}, {1, 0x87}, {-3, 0x87}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.direction);
		BarberPole pole(BRect(0, 0, 49, 14), "pole", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW,
			c.direction);
		ASSERT_TRUE(tile_is(pole.Tile(), kStart));
		for (int pulse = 1; pulse <= 8; pulse++) {
			// A detached pole has no window to lock; it still advances.
			pole.Pulse();
			if (pulse == 1) {
				EXPECT_EQ(pole.Tile().data[0], c.firstRowAfterOne);
			}
			if (pulse < 8) {
				EXPECT_FALSE(tile_is(pole.Tile(), kStart)) << "after " << pulse;
			}
		}
		EXPECT_TRUE(tile_is(pole.Tile(), kStart));
	}
}

TEST(BarberPoleTest, StartAndStopSetExactlyTheirFlags)
{
	BarberPole pole(BRect(0, 0, 49, 14), "pole", B_FOLLOW_LEFT | B_FOLLOW_TOP,
		B_WILL_DRAW | B_NAVIGABLE | B_FRAME_EVENTS, 0);
	EXPECT_FALSE(pole.IsRunning());
	pole.Start();
	EXPECT_TRUE(pole.IsRunning());
	EXPECT_EQ(pole.Flags(), B_WILL_DRAW | B_PULSE_NEEDED);
	pole.Start();
	EXPECT_EQ(pole.Flags(), B_WILL_DRAW | B_PULSE_NEEDED);
	pole.Stop();
	EXPECT_FALSE(pole.IsRunning());
	EXPECT_EQ(pole.Flags(), B_WILL_DRAW);
	pole.Stop();
	EXPECT_EQ(pole.Flags(), B_WILL_DRAW);
}

TEST(BarberPoleTest, PulseDrawsTheFrameAndTheStripesOfTheCurrentTile)
{
	test::Watchdog watchdog(30, "BarberPoleTest");
	platform::testing::use_offscreen_display();
	BWindow* window = new BWindow(BRect(100, 100, 299, 199), "Pole", B_TITLED_WINDOW, 0);
	// The frame the indexer gives a pole in its first row, and one too
	// small to have an inside.
	BarberPole* pole = new BarberPole(BRect(20, 30, 70, 45), "pole",
		B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW, 0);
	BarberPole* tiny = new BarberPole(BRect(100, 30, 101, 31), "tiny",
		B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW, 0);
	window->AddChild(pole);
	window->AddChild(tiny);
	window->Show();
	platform::DisplayWindow* display = platform::testing::find_window("Pole");
	ASSERT_NE(display, nullptr);

	auto is_black = [](rgb_color c) { return c.red == 0 && c.green == 0 && c.blue == 0; };
	auto is_white = [](rgb_color c) { return c.red == 255 && c.green == 255 && c.blue == 255; };

	// Until its first pulse the pole shows nothing of its own: only the
	// view colour that the window fills it with.
	ASSERT_TRUE(window->Lock());
	window->UpdateIfNeeded();
	window->Unlock();
	EXPECT_FALSE(is_black(platform::testing::pixel_at(display, 20, 30)));

	ASSERT_TRUE(window->Lock());
	pattern drawn = pole->Tile();
	pole->Pulse();
	tiny->Pulse();
	window->Flush();
	window->Unlock();

	// The frame: every pixel of the outline in the high colour (black).
	for (int x = 0; x <= 50; x++) {
		EXPECT_TRUE(is_black(platform::testing::pixel_at(display, 20 + x, 30))) << x;
		EXPECT_TRUE(is_black(platform::testing::pixel_at(display, 20 + x, 45))) << x;
	}
	for (int y = 0; y <= 15; y++) {
		EXPECT_TRUE(is_black(platform::testing::pixel_at(display, 20, 30 + y))) << y;
		EXPECT_TRUE(is_black(platform::testing::pixel_at(display, 70, 30 + y))) << y;
	}
	// Inside, the tile as it was when the pulse drew, aligned to the pole's
	// own origin: a set bit black, a clear one white.
	for (int y = 1; y < 15; y++) {
		for (int x = 1; x < 50; x++) {
			bool set = (drawn.data[y % 8] >> (7 - x % 8)) & 1;
			rgb_color c = platform::testing::pixel_at(display, 20 + x, 30 + y);
			EXPECT_TRUE(set ? is_black(c) : is_white(c)) << x << "," << y;
		}
	}
	// A pole two pixels square is all frame.
	for (int y = 0; y < 2; y++) {
		for (int x = 0; x < 2; x++)
			EXPECT_TRUE(is_black(platform::testing::pixel_at(display, 100 + x, 30 + y)));
	}
	window->Lock();
	window->Quit();
}

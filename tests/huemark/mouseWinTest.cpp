// The pointer locator reports the pointer's screen position wherever it is,
// although its own frame lies off the screen, and shows nothing.
#include <gtest/gtest.h>

#include <DisplayTesting.h>
#include <Screen.h>

#include "TestEnvironment.h"
#include "mouseWin.h"

namespace pt = platform::testing;

TEST(mouseWin, ReportsThePointerAnywhereOnTheScreen)
{
	test::Watchdog watchdog(30, "pointer window");
	pt::use_offscreen_display();
	BRect screen = BScreen().Frame();
	const BPoint places[] = {BPoint(300, 200), BPoint(0, 0), BPoint(screen.right, screen.bottom),
		BPoint(screen.right, 0), BPoint(0, screen.bottom), BPoint(17, 643)};
	for (const BPoint& place : places) {
		ASSERT_EQ(pt::set_pointer(place), B_OK);
		BPoint where(-1, -1);
		mouseWin* window = new mouseWin(&where);
		EXPECT_EQ(where, place);
		EXPECT_EQ(window->Frame(), BRect(-100, -100, -80, -89));
		EXPECT_STREQ(window->Title(), "GetMouseWindow");
		EXPECT_NE(window->FindView("mouseView"), nullptr);
		delete window;

		// Moving on afterwards does not change the point taken.
		ASSERT_EQ(pt::set_pointer(BPoint(5, 5)), B_OK);
		EXPECT_EQ(where, place);
	}
	for (const pt::WindowInfo& info : pt::list_windows())
		EXPECT_FALSE(info.visible && info.title == "GetMouseWindow");
}

// The screen's frame on Wayland follows the output: when the compositor
// changes the output's resolution while a program runs, BScreen::Frame
// answers the new size (the output's mode events keep it current).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../../huemark/helpers/ChildProcess.h"
#include "HeadlessSway.h"
#include "TestEnvironment.h"

TEST(WaylandScreenTest, ScreenFrameFollowsTheOutputsResolution)
{
	test::Watchdog watchdog{90, "WaylandScreenTest"};
	test::HeadlessSway sway;
	if (!sway.Running())
		GTEST_SKIP() << "no headless compositor: " << sway.Why();
	test::ChildProcess window(test::binary_path("tests/platform/interface/screen_window"),
		{"100", "100", "399", "299", "watch"},
		{sway.WaylandDisplay(), "DISPLAY=", "HUEMARK_DISPLAY_BACKEND=wayland"});
	ASSERT_TRUE(window.WaitForOutput("screen 0 0 1279 799\n", 20)) << window.Output() << sway.Log();
	sway.Message("output HEADLESS-1 resolution 1024x768");
	EXPECT_TRUE(window.WaitForOutput("screen 0 0 1023 767\n", 20)) << window.Output() << sway.Log();
}

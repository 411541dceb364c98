// Screen changes while a program runs, on an X server of the test's own
// (Xvfb with RandR): the resolution is lowered or a monitor switched off
// with xrandr, as display settings would, while a titled window is shown
// in a child program. BScreen::Frame follows, and a window the change left
// off the screen (or on no monitor) comes back onto it with its size kept,
// as far as it must and no further; one still on screen stays put.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ChildLines.h"
#include "PrivateX.h"
#include "TestEnvironment.h"
#include "XScreenControl.h"

namespace {

struct Rect {
	int left, top, right, bottom;
	std::string Text() const
	{
		return std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(right) + " "
			+ std::to_string(bottom);
	}
};

struct Case {
	const char* name;
	Rect window;
	// The new resolution, and a monitor that takes the output's place first.
	int modeWidth, modeHeight;
	const char* monitor;
	Rect screen;
	Rect expected;
};

class ScreenChangeXTest : public ::testing::TestWithParam<Case> {
protected:
	void SetUp() override
	{
		if (!x.IsPrivate())
			GTEST_SKIP() << "needs an Xvfb of its own (xvfb): the screen is changed";
		if (test::run_quiet({"xrandr", "--version"}) != 0)
			GTEST_SKIP() << "xrandr is not installed (x11-xserver-utils)";
		connection = XOpenDisplay(x.Display().c_str());
		ASSERT_NE(connection, nullptr);
	}
	void TearDown() override
	{
		if (connection != nullptr)
			XCloseDisplay(connection);
	}

	test::Watchdog watchdog{90, "ScreenChangeXTest"};
	test::PrivateX x;
	Display* connection = nullptr;
};

TEST_P(ScreenChangeXTest, WindowIsBroughtBackOntoTheChangedScreen)
{
	const Case& c = GetParam();
	test::ChildLines child({test::binary_path("tests/platform/interface/screen_window"),
		std::to_string(c.window.left), std::to_string(c.window.top),
		std::to_string(c.window.right), std::to_string(c.window.bottom)});
	ASSERT_TRUE(child.Started());
	ASSERT_EQ(child.ReadLine(), "ready");
	test::XFrame shown;
	ASSERT_TRUE(test::wait_for([&] {
		return test::find_window_frame(connection, "Screen probe", &shown);
	})) << "the window never showed";
	ASSERT_EQ(shown.Text(), c.window.Text());

	// The X server sends no notice for a monitor a client sets; it is seen
	// at the resolution change that follows.
	if (c.monitor != nullptr) {
		ASSERT_EQ(test::run_quiet({"xrandr", "--setmonitor", "huemark-only", c.monitor,
					  test::kXvfbOutput}),
			0);
	}
	ASSERT_TRUE(test::set_screen_mode(c.modeWidth, c.modeHeight)) << "xrandr refused the mode";

	// One change brings several notices; the window reports after each.
	// Wait for the one that sees the new screen.
	std::string expectedScreen = "settled " + c.screen.Text() + " ";
	std::string line;
	do {
		line = child.ReadUntil("settled");
		ASSERT_FALSE(line.empty()) << "BScreen::Frame never reported " << c.screen.Text();
	} while (line.compare(0, expectedScreen.size(), expectedScreen) != 0);
	EXPECT_EQ(line, expectedScreen + c.expected.Text());
	EXPECT_TRUE(test::wait_for([&] {
		return test::find_window_frame(connection, "Screen probe", &shown)
			&& shown.Text() == c.expected.Text();
	})) << "the X window is at " << shown.Text();
}

const Case kCases[] = {
	// Lowered from 1280×1024: the window sat in the part that went.
	{"ResolutionLowered", {900, 700, 1199, 899}, 800, 600, nullptr, {0, 0, 799, 599},
		{500, 400, 799, 599}},
	{"WindowStillOnScreenStays", {100, 100, 399, 299}, 800, 600, nullptr, {0, 0, 799, 599},
		{100, 100, 399, 299}},
	// Larger than the new screen: its left-top corner stays in sight.
	{"WindowLargerThanTheScreen", {300, 200, 1099, 899}, 640, 480, nullptr, {0, 0, 639, 479},
		{0, 0, 799, 699}},
	// Still on the screen, but only its left half is a monitor now.
	{"OnNoMonitorAnyMore", {800, 100, 1099, 299}, 1280, 900, "640/170x900/240+0+0",
		{0, 0, 1279, 899}, {340, 100, 639, 299}},
};

void PrintTo(const Case& c, std::ostream* out)
{
	*out << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenChangeXTest, ::testing::ValuesIn(kCases),
	[](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

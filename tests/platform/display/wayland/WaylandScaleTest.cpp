// The Wayland backend on a scale-2 output of headless sway: a window drawn
// at the output's scale (its buffer twice its size, shown pixel for pixel,
// not enlarged by the compositor), following the output when its scale
// changes while the window is up, and the pop-up at the pointer. On a
// headless KWin, which offers fractional scales, a window at 1.5 (the
// compositor's preferred scale) or 1.25 (HUEMARK_SCALE) gets a buffer of
// exactly that many pixels shown through a viewport at its own size, as
// the protocol traffic (WAYLAND_DEBUG) shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "../../../huemark/helpers/ChildProcess.h"
#include "HeadlessKWin.h"
#include "HeadlessSway.h"
#include "Screen.h"
#include "TestEnvironment.h"
#include "VirtualPointer.h"

namespace {

// The scene helper's rendering on the offscreen display at scale 2.
bool offscreen_scene(const std::string& raw, int* width, int* height, std::vector<uint32_t>* pixels)
{
	int code = -1;
	test::command_output("HUEMARK_SCALE=2 " + test::binary_path("tests/platform/interface/scene_window")
		+ " offscreen '" + raw + "' 2>&1", &code);
	if (code != 0)
		return false;
	FILE* file = fopen(raw.c_str(), "rb");
	if (file == NULL)
		return false;
	bool read = fscanf(file, "%d %d", width, height) == 2 && fgetc(file) == '\n';
	pixels->resize((size_t)*width * *height);
	read = read && fread(pixels->data(), 4, pixels->size(), file) == pixels->size();
	fclose(file);
	return read;
}

// Whether the screen shows `pixels` somewhere, found by the scene's red
// square, whose top-left corner is at (20, 20) of the scene at scale 2.
bool screen_shows(const test::ScreenShot& shot, const std::vector<uint32_t>& pixels, int width, int height)
{
	int x = 0, y = 0;
	if (!shot.Find(0xc80000, 0, 0, shot.width - 1, shot.height - 1, &x, &y))
		return false;
	int left = x - 20, top = y - 20;
	for (int row = 0; row < height; row++)
		for (int col = 0; col < width; col++)
			if (shot.At(left + col, top + row) != pixels[(size_t)row * width + col])
				return false;
	return true;
}

class WaylandScaleTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fSway = std::make_unique<test::HeadlessSway>();
		if (!fSway->Running())
			GTEST_SKIP() << "no headless compositor: " << fSway->Why();
	}

	std::vector<std::string> WaylandOnly() const
	{
		return {fSway->WaylandDisplay(), "DISPLAY=", "HUEMARK_DISPLAY_BACKEND=wayland", "HUEMARK_SCALE=",
			"GDK_SCALE=", "QT_SCALE_FACTOR="};
	}

	void SetScale(int scale)
	{
		fSway->Message("output HEADLESS-1 scale " + std::to_string(scale));
	}

	test::Watchdog fWatchdog{90, "Wayland scale test"};
	test::TempDir fTemp;
	std::unique_ptr<test::HeadlessSway> fSway;
};

TEST_F(WaylandScaleTest, AWindowFollowsTheOutputToScaleTwoAndShowsEveryPixelOfIt)
{
	int width = 0, height = 0;
	std::vector<uint32_t> expected;
	ASSERT_TRUE(offscreen_scene(fTemp.file("scene.raw"), &width, &height, &expected));
	ASSERT_EQ(width, 400);

	// Up at scale 1 first, then the output's scale changes under it.
	test::ChildProcess scene(test::binary_path("tests/platform/interface/scene_window"), {"x11"},
		WaylandOnly());
	ASSERT_TRUE(scene.WaitForOutput("ready", 20)) << scene.Output() << fSway->Log();
	SetScale(2);
	// The output is now half as many units across; bring the floating
	// window back into it.
	fSway->Message("'[title=\"Scene\"]' move position center");
	test::ScreenShot shot;
	bool shown = test::wait_for([&] {
		shot = test::take_screenshot(*fSway);
		return shot.Valid() && screen_shows(shot, expected, width, height);
	});
	EXPECT_EQ(shot.width, 1280);
	EXPECT_TRUE(shown) << "the screen never showed the scale-2 rendering" << scene.Output() << fSway->Log();
	if (!shown)
		test::take_screenshot(*fSway, std::string(HUEMARK_BINARY_DIR) + "/wayland-scale2-failed.png");
	// HUEMARK_SCREENSHOT_DIR=docs/screenshots keeps the picture.
	const char* keep = getenv("HUEMARK_SCREENSHOT_DIR");
	if (keep != NULL && shown)
		test::take_screenshot(*fSway, std::string(keep) + "/wayland-scale2.png");
}

TEST_F(WaylandScaleTest, AtScaleTwoThePopUpOpensAtThePointer)
{
	SetScale(2);
	test::VirtualPointer pointer(*fSway);
	ASSERT_TRUE(pointer.Ready()) << fSway->Log();
	// The virtual pointer moves in the output's pixels: (800, 500) is the
	// point (400, 250) of the scale-2 output.
	ASSERT_TRUE(pointer.MoveTo(800, 500));
	test::ChildProcess menu(test::binary_path("tests/platform/interface/popup_window"), {},
		WaylandOnly());
	ASSERT_TRUE(menu.WaitForOutput("item 3 ", 20)) << menu.Output() << fSway->Log();
	double left = -1, top = -1, right = -1, bottom = -1;
	std::istringstream lines(menu.Output());
	std::string line;
	while (std::getline(lines, line))
		sscanf(line.c_str(), "menu %lf %lf %lf %lf", &left, &top, &right, &bottom);
	EXPECT_EQ(left, 400);
	EXPECT_EQ(top, 250);
	// The menu is drawn at twice the pixels: its frame covers the pixels
	// from (800, 500) on, and they are not the desktop's.
	test::ScreenShot shot;
	uint32_t desktop = 0, inside = 0;
	test::wait_for([&] {
		shot = test::take_screenshot(*fSway);
		if (!shot.Valid())
			return false;
		desktop = shot.At(10, 10);
		inside = shot.At((int)(left + right), (int)(top + bottom));
		return inside != desktop;
	});
	EXPECT_EQ(shot.width, 1280);
	EXPECT_NE(inside, desktop);
}

TEST(WaylandFractionalScaleTest, AtFractionalScalesTheBufferHasThatManyPixelsShownAtTheWindowsSize)
{
	test::Watchdog watchdog{90, "Wayland fractional scale test"};
	const struct {
		const char* output;	// KWin's scale
		const char* variable;	// HUEMARK_SCALE
		const char* buffer;	// the 300 × 200 window's buffer, as wl_shm_pool.create_buffer has it
		bool preferred;	// the compositor says the scale
	} kCases[] = {{"1.5", "", "450, 300, 1800", true}, {"1", "1.25", "375, 250, 1500", false}};
	for (const auto& c : kCases) {
		SCOPED_TRACE(std::string("output ") + c.output + ", HUEMARK_SCALE " + c.variable);
		test::HeadlessKWin kwin(c.output);
		if (!kwin.Running())
			GTEST_SKIP() << "no headless KWin: " << kwin.Why();
		test::ChildProcess window(test::binary_path("tests/platform/display/wayland/wl_test_window"),
			{"fixed"}, {kwin.WaylandDisplay(), "DISPLAY=", "HUEMARK_DISPLAY_BACKEND=wayland",
				std::string("HUEMARK_SCALE=") + c.variable, "GDK_SCALE=", "QT_SCALE_FACTOR=",
				"WAYLAND_DEBUG=1"}, "", true);
		ASSERT_TRUE(window.WaitForOutput("ready", 20)) << window.Errors() << kwin.Log();
		std::string buffer = std::string(", 0, ") + c.buffer + ", ";
		bool shown = test::wait_for([&] {
			std::string traffic = window.Errors();
			return traffic.find(buffer) != std::string::npos
				&& traffic.find("set_destination(300, 200)") != std::string::npos;
		}, 20);
		std::string traffic = window.Errors();
		EXPECT_TRUE(shown) << "no buffer of " << c.buffer << " shown at 300 × 200";
		EXPECT_EQ(traffic.find("preferred_scale(") != std::string::npos, c.preferred);
		// A fixed scale is drawn at from the first frame on; a preferred
		// one may follow a first frame at the output's whole scale.
		if (!c.preferred) {
			EXPECT_EQ(traffic.find("set_buffer_scale(2)"), std::string::npos);
		}
		// A protocol error would have ended the connection, and the window.
		EXPECT_TRUE(window.Running()) << traffic.substr(traffic.size() > 4000 ? traffic.size() - 4000 : 0);
	}
}

}  // namespace

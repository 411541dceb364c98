// The indexer's Volumes window as the X server shows it (an Xvfb of the
// test's own), compared pixel for pixel with the same window drawn on the
// offscreen display: the window's real size is its content frame, and no
// strip or row differs, at its start, after a user's resize and, as root,
// after a volume mounted while it runs made it grow by a row.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <DisplayTesting.h>
#include <SupportDefs.h>

#include "ChildLines.h"
#include "IndexerTestSupport.h"
#include "PrivateX.h"
#include "TestEnvironment.h"
#include "XScreenControl.h"

namespace {

struct Picture {
	int32 width = 0, height = 0;
	std::vector<uint32> pixels;
};

// The window drawn offscreen by a child program, with the content height
// given (0: as the window makes itself).
bool draw_offscreen(const std::string& file, int height, Picture* picture)
{
	std::vector<std::string> args = {test::binary_path("tests/indexer/volumes_offscreen"), file};
	if (height > 0)
		args.push_back(std::to_string(height));
	if (test::run_quiet(args) != 0)
		return false;
	FILE* in = fopen(file.c_str(), "rb");
	if (in == nullptr)
		return false;
	int w = 0, h = 0;
	bool ok = fscanf(in, "%d %d", &w, &h) == 2 && fgetc(in) == '\n';
	if (ok) {
		picture->width = w;
		picture->height = h;
		picture->pixels.resize((size_t)w * h);
		ok = fread(picture->pixels.data(), 4, picture->pixels.size(), in)
			== picture->pixels.size();
	}
	fclose(in);
	return ok;
}

class VolumesOnXTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (!x.IsPrivate())
			GTEST_SKIP() << "needs an Xvfb of its own (xvfb)";
		connection = XOpenDisplay(x.Display().c_str());
		ASSERT_NE(connection, nullptr);
	}
	void TearDown() override
	{
		if (connection != nullptr)
			XCloseDisplay(connection);
	}

	// What the server shows of the Volumes window now.
	bool Grab(Picture* picture)
	{
		test::XFrame frame;
		Window id;
		if (!test::find_window_frame(connection, "Volumes", &frame, &id))
			return false;
		picture->width = frame.right - frame.left + 1;
		picture->height = frame.bottom - frame.top + 1;
		XImage* image = XGetImage(connection, id, 0, 0, picture->width, picture->height,
			AllPlanes, ZPixmap);
		if (image == nullptr)
			return false;
		picture->pixels.clear();
		for (int32 y = 0; y < picture->height; y++)
			for (int32 px = 0; px < picture->width; px++)
				picture->pixels.push_back((uint32)XGetPixel(image, px, y) & 0xffffff);
		XDestroyImage(image);
		return true;
	}

	// Waits until the server shows exactly `expected`; on a mismatch says
	// where and keeps both pictures.
	void ExpectShown(const Picture& expected, const char* when)
	{
		Picture shown;
		bool same = test::wait_for([&] {
			return Grab(&shown) && shown.width == expected.width
				&& shown.height == expected.height && shown.pixels == expected.pixels;
		}, 20);
		if (same)
			return;
		ADD_FAILURE() << when << ": the server shows " << shown.width << "x" << shown.height
					  << ", the window draws " << expected.width << "x" << expected.height;
		if (shown.width == expected.width && shown.height == expected.height) {
			for (size_t i = 0; i < shown.pixels.size(); i++) {
				if (shown.pixels[i] != expected.pixels[i]) {
					ADD_FAILURE() << "first differing pixel at (" << i % shown.width << ", "
								  << i / shown.width << ")";
					break;
				}
			}
		}
		platform::testing::save_png(shown.pixels, shown.width, shown.height,
			dir.file(std::string(when) + "-x11.png").c_str());
		platform::testing::save_png(expected.pixels, expected.width, expected.height,
			dir.file(std::string(when) + "-drawn.png").c_str());
	}

	test::Watchdog watchdog{90, "VolumesOnXTest"};
	test::TempDir dir;
	test::PrivateX x;
	Display* connection = nullptr;
};

}  // namespace

TEST_F(VolumesOnXTest, TheServerShowsExactlyWhatTheWindowDraws)
{
	Picture drawn;
	ASSERT_TRUE(draw_offscreen(dir.file("start.raw"), 0, &drawn));
	test::ChildLines indexer({test::binary_path("indexer/HuemarkIndexer")});
	ASSERT_TRUE(indexer.Started());
	ExpectShown(drawn, "start");

	// A user makes it one row and a bit tall (no window manager here, so
	// the resize is the program's own X window's).
	int height = 60 + 25 + 7;
	Window id;
	test::XFrame frame;
	ASSERT_TRUE(test::find_window_frame(connection, "Volumes", &frame, &id));
	XResizeWindow(connection, id, frame.right - frame.left + 1, height + 1);
	XFlush(connection);
	ASSERT_TRUE(draw_offscreen(dir.file("resized.raw"), height, &drawn));
	ExpectShown(drawn, "resized");

	if (!test::running_as_root())
		return;
	// A volume mounted now adds a row at the bottom and refits the window.
	test::TestVolume volume(dir.path(), "late");
	ASSERT_TRUE(volume.mounted());
	ASSERT_TRUE(draw_offscreen(dir.file("grown.raw"), 0, &drawn));
	ExpectShown(drawn, "grown");
}

namespace {

// What a 13-pixel unticked check box looks like, column `i`, row `j` from
// its left-top corner: a raised outer bevel, a sunken inner one, a white
// well.
uint32 unticked_box(int i, int j)
{
	const uint32 shadow = 0x989898, shine = 0xffffff, dark = 0x6c6c6c, panel = 0xd8d8d8;
	if (i == 12 || j == 12)
		return shine;
	if (i == 0 || j == 0)
		return shadow;
	if (i == 11 || j == 11)
		return panel;
	if (i == 1 || j == 1)
		return dark;
	return 0xffffff;
}

}  // namespace

// A machine whose root file system takes user attributes has a row for
// "/"; one whose root does not (some container roots) has none, which is
// why this runs the window with a tmpfs as its root. That row's check box
// is drawn whole: the box, bevels and well, one pixel in from the list's
// left edge, with nothing cut off.
TEST(VolumesRootRowTest, TheRootRowsCheckBoxIsWhole)
{
	if (!test::running_as_root())
		GTEST_SKIP() << "needs root to give the window a tmpfs as its \"/\" (a mount namespace)";
	test::Watchdog watchdog{60, "VolumesRootRowTest"};
	test::TempDir dir;
	std::string raw = dir.file("root.raw");
	test::ChildLines child({test::binary_path("tests/indexer/with_tmpfs_root"),
		dir.file("root"), test::sandbox_root(), test::binary_path("tests/indexer"),
		// The sanitizers' suppression files, named by the environment.
		test::source_path("dev"), "--",
		test::binary_path("tests/indexer/volumes_offscreen"), raw});
	ASSERT_TRUE(child.Started());
	int rootRow = -1, rows = 0;
	for (std::string line = child.ReadLine(); !line.empty(); line = child.ReadLine()) {
		if (line.compare(0, 4, "row ") != 0)
			continue;
		if (line == "row /")
			rootRow = rows;
		rows++;
	}
	ASSERT_GE(rootRow, 0) << "no row for \"/\" among " << rows;

	FILE* in = fopen(raw.c_str(), "rb");
	ASSERT_NE(in, nullptr);
	int width = 0, height = 0;
	ASSERT_EQ(fscanf(in, "%d %d", &width, &height), 2);
	fgetc(in);
	std::vector<uint32> pixels((size_t)width * height);
	ASSERT_EQ(fread(pixels.data(), 4, pixels.size(), in), pixels.size());
	fclose(in);
	ASSERT_EQ(height, 60 + 25 * rows + 1);
	// The list starts at the window's top 20 and its left edge; the box is
	// centred in the row's 26 pixels, one pixel in from the left.
	int left = 1, top = 20 + 25 * rootRow + 6;
	for (int j = 0; j < 13; j++) {
		EXPECT_EQ(pixels[(size_t)(top + j) * width], 0xd8d8d8u) << "left of the box, row " << j;
		for (int i = 0; i < 13; i++)
			ASSERT_EQ(pixels[(size_t)(top + j) * width + left + i], unticked_box(i, j))
				<< "box pixel (" << i << ", " << j << ")";
	}
}

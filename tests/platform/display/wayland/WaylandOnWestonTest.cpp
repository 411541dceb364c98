// The native Wayland backend on a compositor without layer-shell and
// without server-side decorations (weston, as GNOME's compositor is in
// both): the pop-up's overlay is a fullscreen toplevel and still opens the
// menu at the pointer, dismisses on a click beside it and on Escape, and
// chooses with the keys; windows get libdecor's title bar with their title,
// keep their content frame, move and resize through the decoration and
// close through its close box, Huemark's settings window included. Where
// libdecor cannot be loaded a window still shows, undecorated, and the
// program says why once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "../../../huemark/helpers/ChildProcess.h"
#include "NestedWeston.h"
#include "Screen.h"
#include "TestEnvironment.h"

namespace {

// The content colour of wl_test_window's view.
constexpr uint32_t kContent = 0x2878c8;
// The title bar of libdecor's cairo plugin, of the active window.
constexpr uint32_t kTitleBar = 0x080706;
constexpr int kTitleHeight = 24;

struct Box {
	int left = -1, top = -1, right = -1, bottom = -1;
	bool Found() const { return left >= 0; }
	int Width() const { return right - left + 1; }
	int Height() const { return bottom - top + 1; }
};

// The bounding box of the pixels of `color`.
Box find_color(const test::ScreenShot& shot, uint32_t color)
{
	Box box;
	for (int y = 0; y < shot.height; y++)
		for (int x = 0; x < shot.width; x++)
			if (shot.At(x, y) == color) {
				if (!box.Found()) {
					box.left = box.right = x;
					box.top = box.bottom = y;
				}
				box.left = std::min(box.left, x);
				box.right = std::max(box.right, x);
				box.top = std::min(box.top, y);
				box.bottom = std::max(box.bottom, y);
			}
	return box;
}

// The title bar: the topmost row with a run of at least `minimum` pixels
// of its colour, and that run's ends.
Box find_title_bar(const test::ScreenShot& shot, int minimum)
{
	Box box;
	for (int y = 0; y < shot.height && !box.Found(); y++) {
		int run = 0;
		for (int x = 0; x <= shot.width; x++) {
			if (x < shot.width && shot.At(x, y) == kTitleBar) {
				run++;
				continue;
			}
			if (run >= minimum) {
				box.left = x - run;
				box.right = x - 1;
				box.top = y;
				box.bottom = y + kTitleHeight - 1;
				break;
			}
			run = 0;
		}
	}
	return box;
}

// Light pixels, as the title's letters are, inside the box.
int light_pixels(const test::ScreenShot& shot, const Box& box)
{
	int count = 0;
	for (int y = box.top; y <= box.bottom; y++)
		for (int x = box.left; x <= box.right; x++) {
			uint32_t c = shot.At(x, y);
			if ((c >> 16 & 0xff) > 0xc0 && (c >> 8 & 0xff) > 0xc0 && (c & 0xff) > 0xc0)
				count++;
		}
	return count;
}

// Where the title's letters are: the bar but for the three buttons at its
// right end.
Box title_of(const Box& bar)
{
	Box title = bar;
	title.right = bar.right - 3 * 32;
	return title;
}

std::string at(int x, int y)
{
	return std::to_string(x) + " " + std::to_string(y);
}

class WaylandOnWestonTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fWeston = std::make_unique<test::NestedWeston>();
		if (!fWeston->Running())
			GTEST_SKIP() << "no nested weston: " << fWeston->Why();
	}

	std::unique_ptr<test::ChildProcess> Start(const std::string& path,
		const std::vector<std::string>& args = {})
	{
		return std::make_unique<test::ChildProcess>(test::binary_path(path), args,
			fWeston->WaylandOnly());
	}

	// The menu helper's "menu L T R B" line, once it has shown the menu.
	std::vector<int> WaitForMenu(test::ChildProcess& menu)
	{
		EXPECT_TRUE(menu.WaitForOutput("item 3 ", 20)) << menu.Output() << fWeston->Log();
		std::istringstream lines(menu.Output());
		std::string line;
		std::vector<int> frame;
		while (std::getline(lines, line)) {
			int l, t, r, b;
			if (sscanf(line.c_str(), "menu %d %d %d %d", &l, &t, &r, &b) == 4)
				frame = {l, t, r, b};
		}
		return frame;
	}

	std::string Chosen(test::ChildProcess& menu)
	{
		int code = -1;
		EXPECT_TRUE(menu.Wait(20, &code)) << menu.Output();
		EXPECT_EQ(code, 0) << menu.Output();
		std::string output = menu.Output();
		size_t found = output.find("chosen ");
		if (found == std::string::npos)
			return "(no answer)";
		size_t end = output.find('\n', found);
		return output.substr(found + 7, end == std::string::npos ? std::string::npos : end - found - 7);
	}

	// Waits until the screen shows `color`, and where.
	Box WaitForColor(uint32_t color, const Box& away = Box())
	{
		Box box;
		test::wait_for([&] {
			box = find_color(fWeston->Screenshot(), color);
			return box.Found() && (!away.Found() || box.left != away.left || box.top != away.top);
		}, 20);
		return box;
	}

	test::Watchdog fWatchdog{100, "Wayland on weston"};
	std::unique_ptr<test::NestedWeston> fWeston;
};

TEST_F(WaylandOnWestonTest, ThePopUpOnAFullscreenToplevelOpensAtThePointerAndTakesClicksAndKeys)
{
	// Over the bare desktop; Escape dismisses.
	ASSERT_TRUE(fWeston->Input("mousemove 600 400"));
	auto menu = Start("tests/platform/interface/popup_window");
	std::vector<int> frame = WaitForMenu(*menu);
	ASSERT_EQ(frame.size(), 4u) << menu->Output();
	EXPECT_EQ(frame[0], 600) << menu->Output();
	EXPECT_EQ(frame[1], 400) << menu->Output();
	ASSERT_TRUE(fWeston->Input("key Escape"));
	EXPECT_EQ(Chosen(*menu), "(none)");

	// Over a window of ours; a click beside the menu, on that window,
	// dismisses it and the window gets nothing.
	auto window = Start("tests/platform/display/wayland/wl_test_window");
	ASSERT_TRUE(window->WaitForOutput("ready", 20)) << window->Output() << fWeston->Log();
	Box content = WaitForColor(kContent);
	ASSERT_TRUE(content.Found()) << fWeston->Log();
	int x = content.left + content.Width() / 2, y = content.top + content.Height() / 2;
	ASSERT_TRUE(fWeston->Input("mousemove " + at(x, y)));
	menu = Start("tests/platform/interface/popup_window");
	frame = WaitForMenu(*menu);
	ASSERT_EQ(frame.size(), 4u) << menu->Output();
	EXPECT_EQ(frame[0], x) << menu->Output();
	EXPECT_EQ(frame[1], y) << menu->Output();
	ASSERT_TRUE(fWeston->Input("mousemove " + at(content.left + 10, content.top + 10) + " click 1"));
	EXPECT_EQ(Chosen(*menu), "(none)");
	EXPECT_EQ(window->Output().find("down"), std::string::npos) << window->Output();

	// The arrow keys and Enter choose.
	ASSERT_TRUE(fWeston->Input("mousemove 200 150"));
	menu = Start("tests/platform/interface/popup_window");
	ASSERT_EQ(WaitForMenu(*menu).size(), 4u) << menu->Output();
	ASSERT_TRUE(fWeston->Input("key Down Down Return"));
	EXPECT_EQ(Chosen(*menu), "Essential") << menu->Output();
}

TEST_F(WaylandOnWestonTest, AWindowHasATitleBarMovesAndResizesThroughItAndClosesThroughItsCloseBox)
{
	auto window = Start("tests/platform/display/wayland/wl_test_window", {"limited"});
	ASSERT_TRUE(window->WaitForOutput("ready", 20)) << window->Output() << fWeston->Log();
	Box content = WaitForColor(kContent);
	ASSERT_TRUE(content.Found()) << fWeston->Log();
	// The content keeps the window's frame; the decorations are outside.
	EXPECT_EQ(content.Width(), 300);
	EXPECT_EQ(content.Height(), 200);
	test::ScreenShot shot = fWeston->Screenshot();
	Box bar = find_title_bar(shot, 200);
	ASSERT_TRUE(bar.Found());
	EXPECT_EQ(bar.left, content.left);
	EXPECT_EQ(bar.right, content.right);
	EXPECT_EQ(bar.bottom, content.top - 1);
	EXPECT_GT(light_pixels(shot, title_of(bar)), 30);

	// Dragged by its title bar, the window moves with the pointer. The
	// compositor starts the move when our request reaches it, some motion
	// after the press: the pointer goes on step by step (toward the middle
	// of the output) until the window follows; then the window follows the
	// pointer to the middle of the output, pixel for pixel.
	int grabX = bar.left + 40, grabY = bar.top + kTitleHeight / 2;
	int towardX = content.left + content.Width() / 2 < test::NestedWeston::kWidth / 2 ? 1 : -1;
	int towardY = content.top + content.Height() / 2 < test::NestedWeston::kHeight / 2 ? 1 : -1;
	ASSERT_TRUE(fWeston->Input("mousemove " + at(grabX, grabY) + " mousedown 1"));
	Box moved;
	int step = 0;
	bool following = test::wait_for([&] {
		// On to 100 pixels, then back and forth there.
		step = step < 100 ? step + 4 : step == 100 ? 96 : 100;
		if (!fWeston->Input("mousemove " + at(grabX + towardX * step, grabY + towardY * step)))
			return false;
		moved = find_color(fWeston->Screenshot(), kContent);
		return moved.Found() && moved.left != content.left;
	}, 20);
	ASSERT_TRUE(following);
	// The screenshot that showed it moving may show it a motion behind the
	// pointer: the place to measure from is where it comes to rest.
	Box previous;
	ASSERT_TRUE(test::wait_for([&] {
		previous = moved;
		moved = find_color(fWeston->Screenshot(), kContent);
		return moved.Found() && moved.left == previous.left && moved.top == previous.top;
	}, 20));
	int dx = test::NestedWeston::kWidth / 2 - (moved.left + 150);
	int dy = test::NestedWeston::kHeight / 2 - (moved.top + 100);
	ASSERT_TRUE(fWeston->Input("mousemove " + at(grabX + towardX * step + dx,
		grabY + towardY * step + dy) + " mouseup 1"));
	Box centred;
	test::wait_for([&] {
		centred = find_color(fWeston->Screenshot(), kContent);
		return centred.left == moved.left + dx && centred.top == moved.top + dy;
	}, 20);
	EXPECT_EQ(centred.left, moved.left + dx);
	EXPECT_EQ(centred.top, moved.top + dy);
	EXPECT_EQ(centred.Width(), 300);

	// Dragged by its bottom right corner, it resizes within its size
	// limits, and the window kit hears of each new size: out beyond the
	// largest size, then in beyond the smallest. The resize starts some
	// motion after the press, as the move did; there is room for that.
	int cornerX = centred.right + 4, cornerY = centred.bottom + 4;
	ASSERT_TRUE(fWeston->Input("mousemove " + at(cornerX, cornerY) + " mousedown 1"));
	int offset = 0;
	bool largest = test::wait_for([&] {
		offset = std::min(offset + 10, 220);
		return fWeston->Input("mousemove " + at(cornerX + offset, cornerY + offset))
			&& window->WaitForOutput("frame 400 260\n", 0.02);
	}, 30);
	bool smallest = test::wait_for([&] {
		offset = std::max(offset - 10, -120);
		return fWeston->Input("mousemove " + at(cornerX + offset, cornerY + offset))
			&& window->WaitForOutput("frame 200 150\n", 0.02);
	}, 30);
	ASSERT_TRUE(fWeston->Input("mouseup 1"));
	EXPECT_TRUE(largest) << window->Output();
	EXPECT_TRUE(smallest) << window->Output();
	std::istringstream lines(window->Output());
	std::string line;
	while (std::getline(lines, line)) {
		int width, height;
		if (sscanf(line.c_str(), "frame %d %d", &width, &height) != 2)
			continue;
		EXPECT_TRUE(width >= 200 && width <= 400 && height >= 150 && height <= 260) << line;
	}

	// The close box asks the window to quit, which ends the helper.
	shot = fWeston->Screenshot();
	bar = find_title_bar(shot, 200);
	ASSERT_TRUE(bar.Found());
	ASSERT_TRUE(fWeston->Input("mousemove " + at(bar.right - 15, bar.top + kTitleHeight / 2)
		+ " click 1"));
	int code = -1;
	EXPECT_TRUE(window->Wait(20, &code)) << window->Output();
	EXPECT_NE(window->Output().find("quit"), std::string::npos) << window->Output();
}

TEST_F(WaylandOnWestonTest, HuemarksSettingsWindowHasItsTitleBarAndItsCloseBoxEndsTheProgram)
{
	if (access(test::binary_path("huemark/Huemark").c_str(), X_OK) != 0)
		GTEST_SKIP() << "the Huemark executable is not built";
	auto huemark = Start("huemark/Huemark");
	Box bar;
	test::ScreenShot shot;
	test::wait_for([&] {
		shot = fWeston->Screenshot();
		bar = find_title_bar(shot, 150);
		return bar.Found();
	}, 20);
	ASSERT_TRUE(bar.Found()) << huemark->Output() << fWeston->Log();
	EXPECT_GT(light_pixels(shot, title_of(bar)), 30);
	// HUEMARK_SCREENSHOTS=DIR keeps what weston showed, for the
	// documentation's pictures.
	if (const char* keep = getenv("HUEMARK_SCREENSHOTS"))
		fWeston->Screenshot(std::string(keep) + "/wayland-libdecor.png");

	ASSERT_TRUE(fWeston->Input("mousemove " + at(bar.right - 15, bar.top + kTitleHeight / 2)
		+ " click 1"));
	int code = -1;
	ASSERT_TRUE(huemark->Wait(20, &code)) << huemark->Output();
	EXPECT_EQ(code, 0) << huemark->Output();
}

TEST_F(WaylandOnWestonTest, WithoutLibdecorAWindowShowsUndecoratedAndSaysWhyOnce)
{
	// A library without libdecor's calls under its name, found before the
	// system's.
	test::TempDir dir;
	int code = -1;
	test::command_output(std::string("cp '") + EMPTY_LIBRARY + "' '" + dir.file("libdecor-0.so.0")
		+ "'", &code);
	ASSERT_EQ(code, 0);
	std::vector<std::string> env = fWeston->WaylandOnly();
	env.push_back("LD_LIBRARY_PATH=" + dir.path());
	test::ChildProcess window(test::binary_path("tests/platform/display/wayland/wl_test_window"),
		{"limited"}, env, "", true);
	ASSERT_TRUE(window.WaitForOutput("ready", 20)) << window.Output() << fWeston->Log();
	Box content = WaitForColor(kContent);
	ASSERT_TRUE(content.Found()) << window.Errors() << fWeston->Log();
	EXPECT_EQ(content.Width(), 300);
	EXPECT_EQ(content.Height(), 200);
	const std::string said =
		"wl_test_window: window decorations not drawn: libdecor-0.so.0 has no libdecor_new\n";
	EXPECT_TRUE(test::wait_for([&] { return window.Errors().find(said) != std::string::npos; }, 20))
		<< window.Errors();
	std::string errors = window.Errors();
	EXPECT_EQ(errors.find(said), errors.rfind(said)) << errors;
}

}  // namespace

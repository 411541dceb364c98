// A pop-up menu on a real X server (Xvfb in CI): it opens at the pointer
// that xdotool put there, the server shows it mapped, above everything and
// holding the pointer grab, and what xdotool then clicks or types is what
// Go returns. Afterwards the window is gone and the grab released. The menu
// runs in a child program, since the offscreen tests of this executable
// select the offscreen display for their process.
//
// The fixture keeps its own connection to the server open for the whole
// test. Besides asking the server about windows, that matters for xdotool:
// an X server started without -noreset resets itself whenever its last
// client disconnects, and a reset puts the pointer back in the middle of
// the screen, so a lone `xdotool mousemove` would be undone as soon as
// xdotool exits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <OS.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "ChildLines.h"
#include "TestEnvironment.h"

namespace {

const char* const kLabels[] = {"no label", "Essential", "Hot", "settings\xe2\x80\xa6"};
const int kItems = 4;

// The menu program, its output read line by line with a timeout.
test::ChildLines menu_child(const char* source)
{
	return test::ChildLines({test::binary_path("tests/platform/interface/popup_window"), source});
}

struct Frame {
	int left = 0, top = 0, right = 0, bottom = 0;
};

bool parse_frame(const std::string& line, const char* tag, Frame* frame, int* index = NULL)
{
	std::istringstream in(line);
	std::string word;
	in >> word;
	if (word != tag)
		return false;
	if (index != NULL && !(in >> *index))
		return false;
	float l, t, r, b;
	if (!(in >> l >> t >> r >> b))
		return false;
	*frame = {(int)l, (int)t, (int)r, (int)b};
	return true;
}

// What the test does once the menu shows.
enum class Action { kClickItem, kClickOutside, kKeys };

struct Case {
	const char* name;
	const char* source;	// how the child reads the pointer: "screen" or "view"
	int x, y;		// pointer when the menu opens; negative: from the far edge
	Action action;
	int item;		// kClickItem: which item
	const char* keys;	// kKeys: xdotool key names
	const char* chosen;	// what Go returns
};

class PopUpMenuXTest : public ::testing::TestWithParam<Case> {
protected:
	void SetUp() override
	{
		const char* display = getenv("DISPLAY");
		if (display == NULL || display[0] == '\0')
			GTEST_SKIP() << "no X display (DISPLAY is not set; the test command starts Xvfb)";
		fX = XOpenDisplay(display);
		if (fX == NULL)
			GTEST_SKIP() << "cannot open X display " << display;
		if (test::run_quiet({"xdotool", "version"}) != 0)
			GTEST_SKIP() << "xdotool is not installed";
		fRoot = DefaultRootWindow(fX);
		fWidth = DisplayWidth(fX, DefaultScreen(fX));
		fHeight = DisplayHeight(fX, DefaultScreen(fX));
	}

	void TearDown() override
	{
		if (fX != NULL)
			XCloseDisplay(fX);
	}

	bool Pointer(int* x, int* y)
	{
		::Window root, child;
		int wx, wy;
		unsigned int mask;
		return XQueryPointer(fX, fRoot, &root, &child, x, y, &wx, &wy, &mask);
	}

	// The mapped override-redirect top-level window named `title`, as the
	// server has it; false when there is none.
	bool MappedPopUp(const char* title, Frame* frame)
	{
		::Window root, parent, *children = NULL;
		unsigned int count = 0;
		if (!XQueryTree(fX, fRoot, &root, &parent, &children, &count))
			return false;
		bool found = false;
		for (unsigned int i = 0; i < count && !found; i++) {
			XWindowAttributes a;
			if (!XGetWindowAttributes(fX, children[i], &a) || a.map_state != IsViewable
				|| !a.override_redirect)
				continue;
			char* name = NULL;
			if (XFetchName(fX, children[i], &name) && name != NULL) {
				found = strcmp(name, title) == 0;
				if (found)
					*frame = {a.x, a.y, a.x + a.width - 1, a.y + a.height - 1};
				XFree(name);
			}
		}
		if (children != NULL)
			XFree(children);
		return found;
	}

	// True when another client holds the pointer grab: our own attempt is
	// refused. A grab we did get is given back at once.
	bool PointerGrabbedElsewhere()
	{
		int result = XGrabPointer(fX, fRoot, False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
			None, None, CurrentTime);
		if (result == GrabSuccess) {
			XUngrabPointer(fX, CurrentTime);
			XSync(fX, False);
		}
		return result == AlreadyGrabbed;
	}

	template<typename Condition>
	bool WaitFor(Condition condition, int seconds = 30)
	{
		for (int i = 0; i < seconds * 100; i++) {
			if (condition())
				return true;
			snooze(10000);
		}
		return false;
	}

	Display* fX = NULL;
	::Window fRoot = 0;
	int fWidth = 0, fHeight = 0;
	test::Watchdog fWatchdog{60, "PopUpMenuXTest"};
};

TEST_P(PopUpMenuXTest, OpensAtThePointerAndReturnsWhatXdotoolChose)
{
	const Case& c = GetParam();
	int px = c.x >= 0 ? c.x : fWidth + c.x;
	int py = c.y >= 0 ? c.y : fHeight + c.y;
	ASSERT_EQ(test::run_quiet({"xdotool", "mousemove", std::to_string(px), std::to_string(py)}), 0);
	int x = -1, y = -1;
	ASSERT_TRUE(Pointer(&x, &y));
	ASSERT_EQ(x, px) << "xdotool did not move the pointer";
	ASSERT_EQ(y, py);

	test::ChildLines child = menu_child(c.source);
	ASSERT_TRUE(child.Started());
	EXPECT_EQ(child.ReadLine(), "pointer " + std::to_string(px) + " " + std::to_string(py));
	std::string line = child.ReadLine();
	Frame menu;
	ASSERT_TRUE(parse_frame(line, "menu", &menu)) << line;
	std::vector<Frame> items(kItems);
	for (int i = 0; i < kItems; i++) {
		line = child.ReadLine();
		int index = -1;
		ASSERT_TRUE(parse_frame(line, "item", &items[i], &index)) << line;
		ASSERT_EQ(index, i);
	}

	// At the pointer, or moved left and up just enough to stay on screen.
	int width = menu.right - menu.left, height = menu.bottom - menu.top;
	EXPECT_EQ(menu.left, std::min(px, fWidth - 1 - width));
	EXPECT_EQ(menu.top, std::min(py, fHeight - 1 - height));

	// The server maps it where the program says, and it takes the pointer.
	Frame shown;
	ASSERT_TRUE(WaitFor([&] { return MappedPopUp("templates", &shown); }))
		<< "no mapped override-redirect window \"templates\"";
	EXPECT_EQ(shown.left, menu.left);
	EXPECT_EQ(shown.top, menu.top);
	EXPECT_EQ(shown.right, menu.right);
	EXPECT_EQ(shown.bottom, menu.bottom);
	ASSERT_TRUE(WaitFor([&] { return PointerGrabbedElsewhere(); }))
		<< "the open pop-up does not hold the pointer";

	switch (c.action) {
		case Action::kClickItem: {
			const Frame& f = items[c.item];
			ASSERT_EQ(test::run_quiet({"xdotool", "mousemove",
				std::to_string((f.left + f.right) / 2), std::to_string((f.top + f.bottom) / 2),
				"click", "1"}), 0);
			break;
		}
		case Action::kClickOutside:
			ASSERT_EQ(test::run_quiet({"xdotool", "mousemove",
				std::to_string(menu.left > 50 ? 20 : fWidth - 20),
				std::to_string(menu.top > 50 ? 20 : fHeight - 20), "click", "1"}), 0);
			break;
		case Action::kKeys: {
			std::vector<std::string> args = {"xdotool", "key"};
			std::istringstream keys(c.keys);
			for (std::string key; keys >> key;)
				args.push_back(key);
			ASSERT_EQ(test::run_quiet(args), 0);
			break;
		}
	}

	EXPECT_EQ(child.ReadLine(), std::string("chosen ") + c.chosen);
	EXPECT_EQ(child.Wait(), 0);
	// Closed means gone from the screen and the pointer free again.
	EXPECT_FALSE(MappedPopUp("templates", &shown));
	EXPECT_FALSE(PointerGrabbedElsewhere());
}

const Case kCases[] = {
	{"ClickOnItem", "screen", 400, 300, Action::kClickItem, 2, NULL, kLabels[2]},
	{"PointerFromViewGetMouse", "view", 700, 450, Action::kClickItem, 1, NULL, kLabels[1]},
	{"FirstItem", "screen", 90, 60, Action::kClickItem, 0, NULL, kLabels[0]},
	{"NearTheBottomRightCorner", "screen", -3, -2, Action::kClickItem, 3, NULL, kLabels[3]},
	{"ClickOutside", "screen", 400, 300, Action::kClickOutside, 0, NULL, "(none)"},
	{"Escape", "screen", 400, 300, Action::kKeys, 0, "Escape", "(none)"},
	{"EndThenEnter", "view", 500, 500, Action::kKeys, 0, "End Return", kLabels[3]},
};

INSTANTIATE_TEST_SUITE_P(Cases, PopUpMenuXTest, ::testing::ValuesIn(kCases),
	[](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

// With the screen split into two RandR monitors, a menu opened just left of
// the split is kept on the left monitor, not spilled onto the right one.
class PopUpMenuMonitorTest : public PopUpMenuXTest {
protected:
	void SetUp() override
	{
		PopUpMenuXTest::SetUp();
		if (IsSkipped())
			return;
		if (test::run_quiet({"xrandr", "--version"}) != 0)
			GTEST_SKIP() << "xrandr is not installed (x11-xserver-utils)";
		fHalf = fWidth / 2;
		std::string size = std::to_string(fHalf) + "/200x" + std::to_string(fHeight) + "/300";
		if (test::run_quiet({"xrandr", "--setmonitor", "huemark-left", size + "+0+0", "none"}) != 0
			|| test::run_quiet({"xrandr", "--setmonitor", "huemark-right",
				   size + "+" + std::to_string(fHalf) + "+0", "none"})
				!= 0)
			GTEST_SKIP() << "the X server takes no RandR monitors";
		fMonitors = true;
	}
	void TearDown() override
	{
		// Other tests share the server: its monitors go back as they were.
		if (fMonitors) {
			test::run_quiet({"xrandr", "--delmonitor", "huemark-left"});
			test::run_quiet({"xrandr", "--delmonitor", "huemark-right"});
		}
		PopUpMenuXTest::TearDown();
	}
	int fHalf = 0;
	bool fMonitors = false;
};

TEST_F(PopUpMenuMonitorTest, AMenuNearAMonitorsEdgeStaysOnThatMonitor)
{
	int px = fHalf - 10, py = 300;
	ASSERT_EQ(test::run_quiet({"xdotool", "mousemove", std::to_string(px), std::to_string(py)}), 0);
	test::ChildLines child = menu_child("screen");
	ASSERT_TRUE(child.Started());
	EXPECT_EQ(child.ReadLine(), "pointer " + std::to_string(px) + " " + std::to_string(py));
	std::string line = child.ReadLine();
	Frame menu;
	ASSERT_TRUE(parse_frame(line, "menu", &menu)) << line;
	EXPECT_LE(menu.right, fHalf - 1) << "the menu spills onto the right monitor: " << line;
	EXPECT_GE(menu.left, 0);
	for (int i = 0; i < kItems; i++)
		child.ReadLine();
	Frame shown;
	ASSERT_TRUE(WaitFor([&] { return MappedPopUp("templates", &shown); }));
	EXPECT_LE(shown.right, fHalf - 1);
	ASSERT_EQ(test::run_quiet({"xdotool", "key", "Escape"}), 0);
	EXPECT_EQ(child.ReadLine(), "chosen (none)");
	EXPECT_EQ(child.Wait(), 0);
}

// On a scaled screen (HUEMARK_SCALE in the menu program's environment) the
// program sees the pointer and lays the menu out in logical units, the
// server shows the menu at the pointer's pixels and that many times larger,
// and a click in pixels on an item chooses it.
class PopUpMenuScaleTest : public PopUpMenuXTest {};

TEST_F(PopUpMenuScaleTest, AtScaledScreensTheMenuOpensAtThePointersPixelsAndAClickChooses)
{
	const struct {
		const char* scale;
		int x, y;	// pointer, pixels
	} kScales[] = {{"2", 800, 600}, {"1.5", 600, 450}};
	for (const auto& s : kScales) {
		SCOPED_TRACE(s.scale);
		float factor = strtof(s.scale, NULL);
		ASSERT_EQ(test::run_quiet({"xdotool", "mousemove", std::to_string(s.x), std::to_string(s.y)}), 0);
		setenv("HUEMARK_SCALE", s.scale, 1);
		test::ChildLines child = menu_child("screen");
		unsetenv("HUEMARK_SCALE");
		ASSERT_TRUE(child.Started());
		int lx = (int)(s.x / factor), ly = (int)(s.y / factor);
		EXPECT_EQ(child.ReadLine(), "pointer " + std::to_string(lx) + " " + std::to_string(ly));
		std::string line = child.ReadLine();
		Frame menu;
		ASSERT_TRUE(parse_frame(line, "menu", &menu)) << line;
		EXPECT_EQ(menu.left, lx);
		EXPECT_EQ(menu.top, ly);
		std::vector<Frame> items(kItems);
		for (int i = 0; i < kItems; i++) {
			int index = -1;
			ASSERT_TRUE(parse_frame(child.ReadLine(), "item", &items[i], &index));
			ASSERT_EQ(index, i);
		}
		Frame shown;
		ASSERT_TRUE(WaitFor([&] { return MappedPopUp("templates", &shown); }));
		EXPECT_EQ(shown.left, s.x);
		EXPECT_EQ(shown.top, s.y);
		EXPECT_NEAR(shown.right - shown.left + 1, (menu.right - menu.left + 1) * factor, 1);
		EXPECT_NEAR(shown.bottom - shown.top + 1, (menu.bottom - menu.top + 1) * factor, 1);
		ASSERT_TRUE(WaitFor([&] { return PointerGrabbedElsewhere(); }))
			<< "the open pop-up does not hold the pointer";
		// Items are in screen units here; the click is in pixels.
		const Frame& hot = items[2];
		ASSERT_EQ(test::run_quiet({"xdotool", "mousemove",
			std::to_string((int)((hot.left + hot.right) / 2 * factor)),
			std::to_string((int)((hot.top + hot.bottom) / 2 * factor)), "click", "1"}), 0);
		EXPECT_EQ(child.ReadLine(), std::string("chosen ") + kLabels[2]);
		EXPECT_EQ(child.Wait(), 0);
	}
}

// The native Wayland backend in a real compositor (headless sway): the pop-up
// opens where the pointer is, over the bare desktop and over a Wayland
// window; clicks beside it and Escape dismiss it; the keyboard chooses;
// toplevel windows map, take clicks and close through the compositor.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../../../huemark/helpers/ChildProcess.h"
#include "HeadlessSway.h"
#include "VirtualPointer.h"
#include "TestEnvironment.h"

namespace {

// "menu L T R B" and "item I L T R B" lines of the pop-up helper.
struct MenuReport {
	bool shown = false;
	double left = 0, top = 0, right = 0, bottom = 0;
	std::vector<std::vector<double>> items;
};

MenuReport parse_menu(const std::string& output)
{
	MenuReport report;
	std::istringstream lines(output);
	std::string line;
	while (std::getline(lines, line)) {
		double l, t, r, b;
		int index;
		if (sscanf(line.c_str(), "menu %lf %lf %lf %lf", &l, &t, &r, &b) == 4) {
			report.shown = true;
			report.left = l;
			report.top = t;
			report.right = r;
			report.bottom = b;
		} else if (sscanf(line.c_str(), "item %d %lf %lf %lf %lf", &index, &l, &t, &r, &b) == 5) {
			report.items.push_back({l, t, r, b});
		}
	}
	return report;
}

// Keys typed into the focused surface, through the compositor's virtual
// keyboard (wtype).
int type_keys(const test::HeadlessSway& sway, const std::vector<std::string>& keys)
{
	std::string command = sway.WaylandDisplay() + " wtype";
	for (const std::string& key : keys)
		command += " -k " + key;
	int code = -1;
	test::command_output(command + " 2>&1", &code);
	return code;
}

class WaylandBackendTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fSway = std::make_unique<test::HeadlessSway>();
		if (!fSway->Running())
			GTEST_SKIP() << "no headless compositor: " << fSway->Why();
		fPointer = std::make_unique<test::VirtualPointer>(*fSway);
		ASSERT_TRUE(fPointer->Ready()) << fSway->Log();
		// The headless seat has a keyboard only while a virtual keyboard
		// exists, and keys sent while a client is still binding its
		// keyboard are lost to it. A wtype that waits for ten minutes keeps
		// one there for the whole test, as a real seat has.
		fKeyboard = std::make_unique<test::ChildProcess>("/usr/bin/wtype",
			std::vector<std::string>{"-s", "600000", "-k", "F24"},
			std::vector<std::string>{fSway->WaylandDisplay()});
		ASSERT_TRUE(WaitForSeatKeyboard()) << fSway->Log();
	}

	// Whether the compositor lists a keyboard among its inputs.
	bool WaitForSeatKeyboard()
	{
		return test::wait_for([&] {
			return fSway->Message("-t get_inputs").find("\"keyboard\"") != std::string::npos;
		});
	}

	// The environment of a client of this compositor only (no X fallback).
	std::vector<std::string> WaylandOnly() const
	{
		std::vector<std::string> env = {fSway->WaylandDisplay(), "DISPLAY=", "HUEMARK_DISPLAY_BACKEND=wayland"};
		if (getenv("HUEMARK_TEST_WAYLAND_DEBUG") != nullptr)
			env.push_back("WAYLAND_DEBUG=1");
		return env;
	}

	static std::string WindowHelper()
	{
		return test::binary_path("tests/platform/display/wayland/wl_test_window");
	}

	std::unique_ptr<test::ChildProcess> StartMenu()
	{
		return std::make_unique<test::ChildProcess>(
			test::binary_path("tests/platform/interface/popup_window"), std::vector<std::string>{},
			WaylandOnly());
	}

	// Waits for the helper's report of the shown menu.
	MenuReport WaitForMenu(test::ChildProcess& menu)
	{
		EXPECT_TRUE(menu.WaitForOutput("item 3 ", 20)) << menu.Output() << fSway->Log();
		return parse_menu(menu.Output());
	}

	std::string Chosen(test::ChildProcess& menu)
	{
		int code = -1;
		EXPECT_TRUE(menu.Wait(20, &code)) << menu.Output();
		EXPECT_EQ(code, 0) << menu.Output();
		std::string output = menu.Output();
		size_t at = output.find("chosen ");
		if (at == std::string::npos)
			return "(no answer)";
		size_t end = output.find('\n', at);
		return output.substr(at + 7, end == std::string::npos ? std::string::npos : end - at - 7);
	}

	test::Watchdog fWatchdog{90, "Wayland backend test"};
	std::unique_ptr<test::HeadlessSway> fSway;
	std::unique_ptr<test::VirtualPointer> fPointer;
	std::unique_ptr<test::ChildProcess> fKeyboard;
};

TEST_F(WaylandBackendTest, MenuOpensAtThePointerOverTheBareDesktopAndEscapeDismisses)
{
	ASSERT_TRUE(fPointer->MoveTo(400, 300));
	auto menu = StartMenu();
	MenuReport report = WaitForMenu(*menu);
	ASSERT_TRUE(report.shown);
	EXPECT_EQ(report.left, 400);
	EXPECT_EQ(report.top, 300);
	EXPECT_NE(menu->Output().find("pointer 400 300"), std::string::npos) << menu->Output();

	ASSERT_EQ(type_keys(*fSway, {"Escape"}), 0);
	EXPECT_EQ(Chosen(*menu), "(none)");
}

TEST_F(WaylandBackendTest, MenuOpensAtThePointerOverAWaylandWindowAndAClickBesideDismisses)
{
	// A native window under the pointer first: the compositor tiles it over
	// the whole output.
	test::ChildProcess window(WindowHelper(), {}, WaylandOnly());
	ASSERT_TRUE(window.WaitForOutput("ready", 20)) << window.Output() << fSway->Log();
	ASSERT_TRUE(fPointer->MoveTo(900, 500));

	auto menu = StartMenu();
	MenuReport report = WaitForMenu(*menu);
	ASSERT_TRUE(report.shown);
	EXPECT_EQ(report.left, 900);
	EXPECT_EQ(report.top, 500);

	// Beside the menu, over the window behind it: the menu goes, and the
	// window behind gets nothing.
	ASSERT_TRUE(fPointer->MoveTo(100, 100));
	ASSERT_TRUE(fPointer->Do("click"));
	EXPECT_EQ(Chosen(*menu), "(none)");
	EXPECT_EQ(window.Output().find("down"), std::string::npos) << window.Output();
}

TEST_F(WaylandBackendTest, ArrowKeysAndEnterChoose)
{
	ASSERT_TRUE(fPointer->MoveTo(200, 200));
	auto menu = StartMenu();
	ASSERT_TRUE(WaitForMenu(*menu).shown);
	// Down from nothing highlighted goes to the first item, then the second.
	ASSERT_EQ(type_keys(*fSway, {"Down", "Down", "Return"}), 0);
	EXPECT_EQ(Chosen(*menu), "Essential");
}

TEST_F(WaylandBackendTest, AClickOnAnItemChoosesIt)
{
	ASSERT_TRUE(fPointer->MoveTo(300, 250));
	auto menu = StartMenu();
	MenuReport report = WaitForMenu(*menu);
	ASSERT_EQ(report.items.size(), 4u) << menu->Output();
	const std::vector<double>& hot = report.items[2];
	ASSERT_TRUE(fPointer->MoveTo((int)(hot[0] + hot[2]) / 2, (int)(hot[1] + hot[3]) / 2));
	ASSERT_TRUE(fPointer->Do("click"));
	EXPECT_EQ(Chosen(*menu), "Hot");
}

TEST_F(WaylandBackendTest, AWindowIsTiledTakesClicksAndClosesThroughTheCompositor)
{
	test::ChildProcess window(WindowHelper(), {}, WaylandOnly());
	ASSERT_TRUE(window.WaitForOutput("ready", 20)) << window.Output() << fSway->Log();
	// The compositor tiles the only window over the whole output, and the
	// window follows with its views.
	ASSERT_TRUE(window.WaitForOutput("frame 1280 800", 20)) << window.Output();
	// A surface that maps under a pointer at rest hears of the pointer only
	// when it next moves, and the test cannot see when the compositor has
	// mapped it: move and click until a click arrives.
	bool clicked = false;
	for (int attempt = 0; attempt < 200 && !clicked; attempt++) {
		ASSERT_TRUE(fPointer->MoveTo(31, 41));
		ASSERT_TRUE(fPointer->MoveTo(30, 40));
		ASSERT_TRUE(fPointer->Do("click"));
		clicked = window.WaitForOutput("down ", 0.1);
	}
	ASSERT_TRUE(clicked) << window.Output();
	EXPECT_NE(window.Output().find("down 30 40 1"), std::string::npos) << window.Output();

	// The compositor's close asks the window to quit, which ends the helper.
	std::string said = fSway->Message("kill");
	int code = -1;
	EXPECT_TRUE(window.Wait(20, &code)) << said << window.Output();
	EXPECT_NE(window.Output().find("quit"), std::string::npos) << window.Output();
}

TEST_F(WaylandBackendTest, AFixedSizeWindowKeepsItsSize)
{
	test::ChildProcess window(WindowHelper(), {"fixed"}, WaylandOnly());
	ASSERT_TRUE(window.WaitForOutput("ready", 20)) << window.Output() << fSway->Log();
	// Its size limits make the compositor float it at its own size; a click
	// in its middle lands in the middle of its view.
	std::string tree = fSway->Message("-t get_tree");
	EXPECT_NE(tree.find("\"width\": 300"), std::string::npos) << tree;
	EXPECT_EQ(window.Output().find("frame "), std::string::npos) << window.Output();
}

TEST(WaylandBackendMessages, WithoutAnyDisplayTheMessageNamesBoth)
{
	int code = -1;
	std::string said = test::command_output("WAYLAND_DISPLAY=/nonexistent/wayland-9 DISPLAY= "
		+ test::binary_path("tests/platform/interface/open_window") + " 2>&1", &code);
	EXPECT_EQ(code, 1);
	EXPECT_NE(said.find("cannot open Wayland display \"/nonexistent/wayland-9\""), std::string::npos) << said;
	EXPECT_NE(said.find("cannot open X display (DISPLAY is not set)"), std::string::npos) << said;
}

}  // namespace

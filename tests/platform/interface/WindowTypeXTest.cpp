// What the X11 backend tells window managers about each kind of window:
// its type (_NET_WM_WINDOW_TYPE), a modal window's state, and the border-only
// decorations of bordered and modal windows (_MOTIF_WM_HINTS), read back
// from the server with xprop as a window manager would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ChildLines.h"
#include "TestEnvironment.h"

namespace {

struct Case {
	const char* kind;
	const char* type;    // the atom's name
	const char* state;   // _NET_WM_STATE's, or "" when it has none
	bool motifHints;     // whether decorations are asked for
};

class WindowTypeXTest : public ::testing::TestWithParam<Case> {
protected:
	void SetUp() override
	{
		const char* display = getenv("DISPLAY");
		if (display == NULL || display[0] == '\0')
			GTEST_SKIP() << "no X display (DISPLAY is not set; the test command starts Xvfb)";
		if (test::run_quiet({"xprop", "-version"}) != 0)
			GTEST_SKIP() << "xprop is not installed (x11-utils)";
	}
	test::Watchdog watchdog{60, "WindowTypeXTest"};
};

TEST_P(WindowTypeXTest, WindowManagersAreToldTheWindowsKind)
{
	const Case& c = GetParam();
	test::ChildLines window({test::binary_path("tests/platform/interface/typed_window"), c.kind});
	ASSERT_TRUE(window.Started());
	ASSERT_EQ(window.ReadLine(), "ready");
	std::string title = std::string(c.kind) + " probe";
	std::string query = "xprop -name '" + title + "' _NET_WM_WINDOW_TYPE _NET_WM_STATE _MOTIF_WM_HINTS 2>&1";
	std::string properties;
	// The properties are set before the window is mapped; the window is
	// found by its title once the server has it.
	ASSERT_TRUE(test::wait_for([&] {
		properties = test::command_output(query);
		return properties.find("_NET_WM_WINDOW_TYPE(ATOM)") != std::string::npos;
	})) << properties;
	EXPECT_NE(properties.find(std::string("_NET_WM_WINDOW_TYPE(ATOM) = ") + c.type + "\n"),
		std::string::npos)
		<< properties;
	if (c.state[0] != '\0')
		EXPECT_NE(properties.find(std::string("_NET_WM_STATE(ATOM) = ") + c.state + "\n"),
			std::string::npos)
			<< properties;
	else
		EXPECT_NE(properties.find("_NET_WM_STATE:  not found"), std::string::npos) << properties;
	EXPECT_EQ(properties.find("_MOTIF_WM_HINTS:  not found") == std::string::npos, c.motifHints)
		<< properties;
}

INSTANTIATE_TEST_SUITE_P(Kinds, WindowTypeXTest,
	::testing::Values(Case{"titled", "_NET_WM_WINDOW_TYPE_NORMAL", "", false},
		Case{"modal", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_STATE_MODAL", true},
		Case{"floating", "_NET_WM_WINDOW_TYPE_UTILITY", "", false},
		Case{"bordered", "_NET_WM_WINDOW_TYPE_NORMAL", "", true},
		Case{"popup", "_NET_WM_WINDOW_TYPE_POPUP_MENU", "", false}),
	[](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.kind); });

}  // namespace

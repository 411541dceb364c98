// The Wayland backend is a module (huemark-wayland.so) that a program loads
// only in a Wayland session: on X11 neither the module nor the Wayland
// libraries are mapped, under a compositor the module is what draws, and a
// module that does not load is said once, naming the file, and the display
// is chosen as if Wayland could not be opened.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "../../../huemark/helpers/ChildProcess.h"
#include "HeadlessSway.h"
#include "PrivateX.h"
#include "TestEnvironment.h"

namespace {

const char* const kWaylandFiles[] = {"libwayland-client.so", "libwayland-cursor.so", "libxkbcommon.so",
	"huemark-wayland.so"};

std::string maps_of(const test::ChildProcess& child)
{
	return test::read_file("/proc/" + std::to_string(child.Pid()) + "/maps");
}

std::string test_window()
{
	return test::binary_path("tests/platform/display/wayland/wl_test_window");
}

size_t count(const std::string& text, const std::string& what)
{
	size_t n = 0;
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
		n++;
	return n;
}

TEST(WaylandModuleTest, OnX11NeitherTheModuleNorTheWaylandLibrariesAreMapped)
{
	test::Watchdog watchdog(60, "Wayland module on X11");
	test::PrivateX x;
	if (x.Display().empty())
		GTEST_SKIP() << "no X server (Debian package xvfb)";
	// Not a Wayland session: the variable is not there at all.
	unsetenv("WAYLAND_DISPLAY");
	test::ChildProcess window(test_window(), {});
	ASSERT_TRUE(window.WaitForOutput("ready", 20)) << window.Output();
	std::string maps = maps_of(window);
	// The X11 backend's library is there: the maps were read while it ran.
	ASSERT_NE(maps.find("/libX11.so"), std::string::npos) << maps;
	for (const char* file : kWaylandFiles)
		EXPECT_EQ(maps.find(file), std::string::npos) << file << " is mapped on X11:\n" << maps;
}

TEST(WaylandModuleTest, UnderACompositorTheBuildsModuleDrawsTheWindow)
{
	test::Watchdog watchdog(60, "Wayland module under sway");
	test::HeadlessSway sway;
	if (!sway.Running())
		GTEST_SKIP() << "no headless compositor: " << sway.Why();
	test::ChildProcess window(test_window(), {},
		{sway.WaylandDisplay(), "DISPLAY=", "HUEMARK_DISPLAY_BACKEND=wayland"});
	ASSERT_TRUE(window.WaitForOutput("ready", 20)) << window.Output() << sway.Log();
	std::string maps = maps_of(window);
	// A program of the build tree takes the module built with it.
	EXPECT_NE(maps.find(test::binary_path("modules/huemark-wayland.so")), std::string::npos) << maps;
	EXPECT_NE(maps.find("/libwayland-client.so"), std::string::npos) << maps;
	EXPECT_NE(maps.find("/libxkbcommon.so"), std::string::npos) << maps;
}

// HUEMARK_WAYLAND_MODULE names a file that cannot be the module. The
// session says Wayland (the name is never connected to: the module fails
// first); with an X display the program goes on there, without one it ends
// with both reasons.
TEST(WaylandModuleTest, AModuleThatDoesNotLoadIsSaidOnceAndTheDisplayIsChosenWithoutIt)
{
	test::Watchdog watchdog(60, "Wayland module that does not load");
	test::TempDir dir;
	test::PrivateX x;
	if (x.Display().empty())
		GTEST_SKIP() << "no X server (Debian package xvfb)";
	std::string text = dir.file("huemark-wayland.so");
	ASSERT_TRUE(test::write_file(text, "not a shared object\n"));
	struct Case {
		const char* what;
		std::string module;
		const char* reason;  // what dlerror says after the file's name
		bool withX;
	};
	const Case cases[] = {
		{"a missing file", dir.file("no-such-module.so"), "cannot open shared object file", true},
		{"a file that is no shared object", text, "", true},
		{"a library without the entry", EMPTY_LIBRARY, "undefined symbol: huemark_wayland_open", true},
		{"a missing file and no X display", dir.file("no-such-module.so"), "cannot open shared object file",
			false},
	};
	// Later tests of this process get the display they had.
	const std::string display = x.Display();
	struct Restore {
		std::string display;
		~Restore() { setenv("DISPLAY", display.c_str(), 1); }
	} restore{display};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		// The child's environment is the test's and these: DISPLAY is taken
		// out of the test's own, as a variable given twice is read first.
		std::vector<std::string> env = {"WAYLAND_DISPLAY=wayland-huemark-test-none",
			"HUEMARK_WAYLAND_MODULE=" + c.module};
		if (c.withX)
			setenv("DISPLAY", display.c_str(), 1);
		else
			unsetenv("DISPLAY");
		test::ChildProcess window(test_window(), {}, env, "", true);
		if (c.withX) {
			ASSERT_TRUE(window.WaitForOutput("ready", 20)) << window.Errors();
		} else {
			int code = -1;
			ASSERT_TRUE(window.Wait(20, &code)) << window.Errors();
			EXPECT_EQ(code, 1) << window.Errors();
		}
		std::string said = window.Errors();
		EXPECT_EQ(count(said, "the Wayland backend did not load"), 1u) << said;
		EXPECT_EQ(count(said, "\n"), 1u) << said;
		EXPECT_NE(said.find("cannot use Wayland display \"wayland-huemark-test-none\": the Wayland backend "
			"did not load (" + c.module + ": " + c.reason), std::string::npos) << said;
		if (c.withX)
			EXPECT_NE(said.find("; using the x11 display instead"), std::string::npos) << said;
		else
			EXPECT_NE(said.find("cannot open X display (DISPLAY is not set)"), std::string::npos) << said;
	}
}

}  // namespace

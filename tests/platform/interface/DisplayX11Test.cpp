// The X11 display on a real server (Xvfb in CI): a click made with xdotool
// reaches the window, and what the server shows is exactly what the
// offscreen display renders for the same window. The scene runs in a child
// program so each display is chosen fresh.
#include <gtest/gtest.h>

#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <DisplayTesting.h>
#include <OS.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "SceneWindow.h"
#include "TestEnvironment.h"

namespace {

struct Child {
	pid_t pid = -1;
	FILE* out = NULL;
};

Child spawn(const std::vector<std::string>& args)
{
	int fds[2];
	Child child;
	if (pipe(fds) != 0)
		return child;
	child.pid = fork();
	if (child.pid == 0) {
		dup2(fds[1], 1);
		close(fds[0]);
		std::vector<char*> argv;
		for (const std::string& a : args)
			argv.push_back((char*)a.c_str());
		argv.push_back(NULL);
		execv(argv[0], argv.data());
		_exit(127);
	}
	close(fds[1]);
	child.out = fdopen(fds[0], "r");
	return child;
}

std::string read_line(Child& child)
{
	char line[256];
	if (fgets(line, sizeof(line), child.out) == NULL)
		return "";
	std::string s = line;
	if (!s.empty() && s.back() == '\n')
		s.pop_back();
	return s;
}

int finish(Child& child, bool kill_it)
{
	if (kill_it)
		kill(child.pid, SIGTERM);
	int status = 0;
	waitpid(child.pid, &status, 0);
	if (child.out != NULL)
		fclose(child.out);
	return status;
}

class DisplayX11Test : public ::testing::Test {
protected:
	void SetUp() override
	{
		const char* display = getenv("DISPLAY");
		if (display == NULL || display[0] == '\0')
			GTEST_SKIP() << "no X display (DISPLAY is not set; the test command starts Xvfb)";
		fX = XOpenDisplay(display);
		if (fX == NULL)
			GTEST_SKIP() << "cannot open X display " << display;
	}
	void TearDown() override
	{
		if (fX != NULL)
			XCloseDisplay(fX);
	}

	// Content of the screen where the scene window is, as 0x00RRGGBB; at a
	// scale the window's position is that many pixels.
	void ExpectScreenShowsOffscreenRendering(const char* scale, int expectedWidth,
		int expectedHeight, const std::string& name);

	std::vector<uint32> grab(int32 width, int32 height, float scale = 1)
	{
		std::vector<uint32> pixels;
		XImage* image = XGetImage(fX, DefaultRootWindow(fX), (int)(SceneWindow::kLeft * scale),
			(int)(SceneWindow::kTop * scale), width, height, AllPlanes, ZPixmap);
		if (image == NULL)
			return pixels;
		for (int32 y = 0; y < height; y++)
			for (int32 x = 0; x < width; x++)
				pixels.push_back((uint32)XGetPixel(image, x, y) & 0xffffff);
		XDestroyImage(image);
		return pixels;
	}

	Display* fX = NULL;
	test::Watchdog watchdog{60, "DisplayX11Test"};
	test::TempDir temp;
};

}  // namespace

TEST_F(DisplayX11Test, ClickFromXdotoolReachesTheViewUnderThePointer)
{
	Child child = spawn({test::binary_path("tests/platform/interface/scene_window"), "x11"});
	ASSERT_GT(child.pid, 0);
	ASSERT_EQ(read_line(child), "ready");
	// The window is mapped asynchronously; click until it answers.
	std::string line;
	for (int attempt = 0; attempt < 20 && line.empty(); attempt++) {
		ASSERT_EQ(test::run_quiet({"xdotool", "mousemove",
			std::to_string((int)SceneWindow::kLeft + 30),
			std::to_string((int)SceneWindow::kTop + 40), "click", "1"}), 0);
		fd_set set;
		FD_ZERO(&set);
		FD_SET(fileno(child.out), &set);
		timeval wait = {0, 250000};
		if (select(fileno(child.out) + 1, &set, NULL, NULL, &wait) > 0)
			line = read_line(child);
	}
	finish(child, true);
	EXPECT_EQ(line, "down 30 40 1");
}

// The scene rendered offscreen at `scale` (HUEMARK_SCALE in the children's
// environment when not 1) has the size given, and the X window shows
// exactly those pixels; `name` names the files kept for a failure.
void DisplayX11Test::ExpectScreenShowsOffscreenRendering(const char* scale, int expectedWidth,
	int expectedHeight, const std::string& name)
{
	if (strcmp(scale, "1") != 0)
		setenv("HUEMARK_SCALE", scale, 1);
	std::string raw = temp.file(name + ".raw");
	Child offscreen = spawn({test::binary_path("tests/platform/interface/scene_window"), "offscreen",
		raw, temp.file(name + ".png")});
	ASSERT_GT(offscreen.pid, 0);
	int status = finish(offscreen, false);
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	FILE* file = fopen(raw.c_str(), "rb");
	ASSERT_NE(file, nullptr);
	int width = 0, height = 0;
	ASSERT_EQ(fscanf(file, "%d %d", &width, &height), 2);
	fgetc(file);
	std::vector<uint32> expected((size_t)width * height);
	ASSERT_EQ(fread(expected.data(), 4, expected.size(), file), expected.size());
	fclose(file);
	ASSERT_EQ(width, expectedWidth);
	ASSERT_EQ(height, expectedHeight);

	Child shown = spawn({test::binary_path("tests/platform/interface/scene_window"), "x11"});
	ASSERT_EQ(read_line(shown), "ready");
	// The child presents its frame on its own time; wait until the screen
	// shows it (or the watchdog gives up and the comparison says how far off).
	std::vector<uint32> actual;
	test::wait_for([&] {
		actual = grab(width, height, strtof(scale, NULL));
		return actual == expected;
	});
	finish(shown, true);
	unsetenv("HUEMARK_SCALE");
	ASSERT_EQ(actual.size(), expected.size());
	size_t differing = 0;
	for (size_t i = 0; i < actual.size(); i++)
		differing += actual[i] != expected[i];
	EXPECT_EQ(differing, 0u);
	if (differing != 0)
		platform::testing::save_png(actual, width, height, temp.file(name + "-x11.png").c_str());
}

TEST_F(DisplayX11Test, ScreenshotMatchesTheOffscreenRendering)
{
	ExpectScreenShowsOffscreenRendering("1", 200, 120, "scene");
}

// HUEMARK_SCALE in the scene's environment: the X window is made at twice
// the pixels, at twice the position, and shows exactly what the offscreen
// display renders at that scale.
TEST_F(DisplayX11Test, AtScaleTwoTheScreenShowsTheOffscreenRenderingAtScaleTwo)
{
	ExpectScreenShowsOffscreenRendering("2", 400, 240, "scene2");
}

// xdotool clicks in the server's pixels; the view hears of the click in its
// own logical coordinates, at a whole and a fractional scale.
TEST_F(DisplayX11Test, ClicksInPixelsReachTheViewInLogicalUnitsAtScaledScreens)
{
	for (const char* scale : {"2", "1.5"}) {
		SCOPED_TRACE(scale);
		float factor = strtof(scale, NULL);
		setenv("HUEMARK_SCALE", scale, 1);
		Child child = spawn({test::binary_path("tests/platform/interface/scene_window"), "x11"});
		unsetenv("HUEMARK_SCALE");
		ASSERT_GT(child.pid, 0);
		ASSERT_EQ(read_line(child), "ready");
		int x = (int)((SceneWindow::kLeft + 30) * factor), y = (int)((SceneWindow::kTop + 40) * factor);
		std::string line;
		for (int attempt = 0; attempt < 20 && line.empty(); attempt++) {
			ASSERT_EQ(test::run_quiet({"xdotool", "mousemove", std::to_string(x), std::to_string(y),
				"click", "1"}), 0);
			fd_set set;
			FD_ZERO(&set);
			FD_SET(fileno(child.out), &set);
			timeval wait = {0, 250000};
			if (select(fileno(child.out) + 1, &set, NULL, NULL, &wait) > 0)
				line = read_line(child);
		}
		finish(child, true);
		EXPECT_EQ(line, "down 30 40 1");
	}
}

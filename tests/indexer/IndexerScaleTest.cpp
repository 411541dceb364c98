// HuemarkIndexer on a private Xvfb whose Xft.dpi resource says the screen is
// dense: the Volumes window is made at the resource's scale (192 dpi: twice
// the pixels, 144: one and a half times), and HUEMARK_SCALE overrides it.
// The window's size is asked of the X server (xwininfo), as a user's tools
// would see it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "PrivateX.h"
#include "TestEnvironment.h"

namespace {

// The Volumes window's size in pixels; 0 × 0 until it exists.
void window_size(const std::string& display, int* width, int* height)
{
	*width = *height = 0;
	std::string info = test::command_output("DISPLAY=" + display + " xwininfo -name Volumes 2>/dev/null");
	size_t w = info.find("Width: "), h = info.find("Height: ");
	if (w != std::string::npos && h != std::string::npos) {
		*width = atoi(info.c_str() + w + 7);
		*height = atoi(info.c_str() + h + 8);
	}
}

}  // namespace

TEST(IndexerScaleTest, TheWindowFollowsXftDpiAndTheVariableOverridesIt)
{
	test::PrivateX x;
	ASSERT_TRUE(x.IsPrivate()) << "Xvfb did not start";
	test::Watchdog watchdog{90, "IndexerScaleTest"};
	// The window is 361 units wide (its height follows the volumes).
	const struct {
		const char* dpi;
		const char* variable;
		int width;
	} kCases[] = {{"192", NULL, 722}, {"144", NULL, 542}, {"192", "1", 361}, {NULL, NULL, 361}};
	std::string program = test::binary_path("indexer/HuemarkIndexer");
	for (const auto& c : kCases) {
		SCOPED_TRACE(std::string("Xft.dpi ") + (c.dpi ? c.dpi : "unset") + ", HUEMARK_SCALE "
			+ (c.variable ? c.variable : "unset"));
		std::string xrdb = c.dpi != NULL
			? "echo 'Xft.dpi: " + std::string(c.dpi) + "' | DISPLAY=" + x.Display() + " xrdb -load -"
			: "DISPLAY=" + x.Display() + " xrdb -load /dev/null";
		int code = -1;
		test::command_output(xrdb + " 2>&1", &code);
		ASSERT_EQ(code, 0);
		pid_t pid = fork();
		if (pid == 0) {
			unsetenv("GDK_SCALE");
			unsetenv("QT_SCALE_FACTOR");
			if (c.variable != NULL)
				setenv("HUEMARK_SCALE", c.variable, 1);
			else
				unsetenv("HUEMARK_SCALE");
			int null = open("/dev/null", O_WRONLY);
			dup2(null, 1);
			execl(program.c_str(), program.c_str(), (char*)NULL);
			_exit(127);
		}
		ASSERT_GT(pid, 0);
		int width = 0, height = 0;
		test::wait_for([&] {
			window_size(x.Display(), &width, &height);
			return width > 0;
		});
		kill(pid, SIGTERM);
		int status = 0;
		waitpid(pid, &status, 0);
		EXPECT_EQ(width, c.width);
		EXPECT_GT(height, 0);
	}
}

// HuemarkFiles as a child process on an X server of the test's own, over a
// tmpfs volume with the label index: the rows of the labelled files show,
// a label written by another process adds a row live, a double click opens
// the file through the stand-in `xdg-open` first on PATH, and SIGTERM ends
// the program cleanly.
#include <gtest/gtest.h>

#include <signal.h>

#include <cmath>
#include <string>

#include <Font.h>
#include <FsInfo.h>
#include <TypeConstants.h>

#include "FilesTestSupport.h"
#include "PrivateX.h"

namespace {

class FilesAppTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (!test::running_as_root())
			GTEST_SKIP() << "needs root to mount a tmpfs volume of its own";
		ASSERT_TRUE(x.IsPrivate()) << "Xvfb did not start";
		setenv("DISPLAY", x.Display().c_str(), 1);
	}

	test::Watchdog watchdog{90, "FilesAppTest"};
	test::TempDir dir;
	test::PrivateX x;
};

}  // namespace

TEST_F(FilesAppTest, LiveRowsAndDoubleClickOpen)
{
	test::TestVolume volume(dir.path(), "work");
	ASSERT_TRUE(volume.mounted());
	ASSERT_EQ(fs_create_index(volume.device(), "META:label", B_STRING_TYPE, 0), B_OK);
	for (const char* leaf : {"a.txt", "b.txt", "c.txt"})
		ASSERT_TRUE(test::write_file(volume.file(leaf), "x"));
	ASSERT_TRUE(test::label_here(volume.file("a.txt"), "Essential"));
	ASSERT_TRUE(test::label_here(volume.file("b.txt"), "Hot"));
	test::FakeXdgOpen xdg(dir.path());

	test::Child files({test::binary_path("files/HuemarkFiles"), volume.path()},
		dir.file("files.out"));
	ASSERT_TRUE(files.Started());
	ASSERT_TRUE(files.WaitForOutput("Volume: work (index)\n")) << files.Output();
	ASSERT_TRUE(files.WaitForOutput("Rows: 2\n")) << files.Output();

	ASSERT_TRUE(test::label_from_another_process(volume.file("c.txt"), "Essential"));
	ASSERT_TRUE(files.WaitForOutput("Rows: 3\n")) << files.Output();
	ASSERT_TRUE(test::label_from_another_process(volume.file("b.txt"), "-"));
	ASSERT_TRUE(files.WaitForOutput("Rows: 3\nRows: 2\n")) << files.Output();

	// The first row (a.txt: Essential comes first) in the window placed at
	// (80, 80): the list starts 42 pixels down, under its header.
	BFont font;
	font_height fh;
	font.GetHeight(&fh);
	float line = std::ceil(fh.ascent) + std::ceil(fh.descent) + 6;
	int clickX = 80 + 200;
	int clickY = 80 + 42 + (int)line + (int)(line / 2);
	std::string click = "DISPLAY=" + x.Display() + " xdotool mousemove " + std::to_string(clickX)
		+ " " + std::to_string(clickY) + " click --repeat 2 --delay 60 1";
	// The window may still be mapping: click until the file opens.
	bool opened = test::wait_until([&] {
		test::command_output(click);
		return xdg.WaitFor("arg " + volume.file("a.txt") + "\n", 1000000);
	}, 20000000);
	ASSERT_TRUE(opened) << files.Output() << xdg.Text();

	files.Signal(SIGTERM);
	EXPECT_EQ(files.Wait(), 0) << files.Output();
	EXPECT_NE(files.Output().find("Open: " + volume.file("a.txt") + "\n"), std::string::npos);
}

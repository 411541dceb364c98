// The HuemarkFiles window in this process on the offscreen display, over
// tmpfs volumes of the test's own: its rows are the labelled files (from
// the index, or by walking a volume without one), labels written by another
// process come and go live, Enter and double clicks open through
// `xdg-open`, and Show in Folder asks a file manager on a private session
// bus or, without one, opens the folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include <Button.h>
#include <ColumnListView.h>
#include <DisplayTesting.h>
#include <FsInfo.h>
#include <TypeConstants.h>

#include "../platform/interface/ControlsSupport.h"
#include "FilesMessages.h"
#include "FilesTestSupport.h"
#include "FilesWindow.h"

namespace {

class FilesWindowTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (!test::running_as_root())
			GTEST_SKIP() << "needs root to mount tmpfs volumes of its own";
		test::use_offscreen();
	}
	void TearDown() override
	{
		if (window != nullptr)
			test::quit(window);
	}

	void Open(const test::TestVolume& volume)
	{
		window = new FilesWindow(BRect(50, 50, 810, 530), {volume.device()});
		window->Show();
	}
	// Waits until no scan runs and `check` holds for the window (locked).
	bool WaitFor(const std::function<bool()>& check, bigtime_t timeout = 20000000)
	{
		return test::wait_until([&] {
			window->Lock();
			bool done = !window->Scanning() && check();
			window->Unlock();
			return done;
		}, timeout);
	}
	bool WaitForRows(const std::vector<std::string>& rows)
	{
		bool ok = WaitFor([&] { return window->ShownPaths() == rows; });
		if (!ok) {
			window->Lock();
			for (const std::string& shown : window->ShownPaths())
				ADD_FAILURE() << "shown: " << shown;
			window->Unlock();
		}
		return ok;
	}
	void Select(int32 index)
	{
		window->Lock();
		window->List()->Select(index);
		window->Unlock();
	}
	BPoint ShowButtonPoint()
	{
		window->Lock();
		BView* button = window->FindView("show");
		BPoint center = button->ConvertToScreen(button->Bounds().LeftTop() + BPoint(20, 10));
		window->Unlock();
		return center;
	}
	BPoint RowPoint(int32 index)
	{
		window->Lock();
		BRect frame = window->List()->ItemFrame(index);
		window->Unlock();
		return test::screen_point(window, window->List(), BPoint(200, frame.top + 5));
	}

	test::Watchdog watchdog{90, "FilesWindowTest"};
	test::TempDir dir;
	FilesWindow* window = nullptr;
};

}  // namespace

TEST_F(FilesWindowTest, IndexedVolumeRowsFollowLabelsWrittenByAnotherProcess)
{
	test::TestVolume volume(dir.path(), "indexed");
	ASSERT_TRUE(volume.mounted());
	ASSERT_EQ(fs_create_index(volume.device(), "META:label", B_STRING_TYPE, 0), B_OK);
	mkdir(volume.file("docs").c_str(), 0755);
	for (const char* leaf : {"docs/plan.odt", "docs/budget.ods", "notes.txt", "unlabelled.txt"})
		ASSERT_TRUE(test::write_file(volume.file(leaf), "x"));
	ASSERT_TRUE(test::label_here(volume.file("docs/plan.odt"), "Hot"));
	ASSERT_TRUE(test::label_here(volume.file("docs/budget.ods"), "Essential"));
	ASSERT_TRUE(test::label_here(volume.file("notes.txt"), "Hot"));

	Open(volume);
	// Essential is slot 1 and Hot slot 2: palette order, then names.
	ASSERT_TRUE(WaitForRows({volume.file("docs/budget.ods"), volume.file("notes.txt"),
		volume.file("docs/plan.odt")}));
	window->Lock();
	EXPECT_EQ(window->ShownLabels(), (std::vector<std::string>{"Essential", "Hot", "Hot"}));
	EXPECT_STREQ(window->StatusText(), "3 labeled files");
	EXPECT_STREQ(window->HintText(), "") << "an indexed volume needs no hint";
	window->Unlock();

	// Labelled, relabelled and unlabelled by another process, live.
	ASSERT_TRUE(test::label_from_another_process(volume.file("unlabelled.txt"), "Essential"));
	ASSERT_TRUE(WaitForRows({volume.file("docs/budget.ods"), volume.file("unlabelled.txt"),
		volume.file("notes.txt"), volume.file("docs/plan.odt")}));
	ASSERT_TRUE(test::label_from_another_process(volume.file("notes.txt"), "Essential"));
	ASSERT_TRUE(WaitForRows({volume.file("docs/budget.ods"), volume.file("notes.txt"),
		volume.file("unlabelled.txt"), volume.file("docs/plan.odt")}));
	window->Lock();
	EXPECT_EQ(window->ShownLabels(),
		(std::vector<std::string>{"Essential", "Essential", "Essential", "Hot"}));
	window->Unlock();
	ASSERT_TRUE(test::label_from_another_process(volume.file("docs/plan.odt"), "-"));
	ASSERT_TRUE(WaitForRows({volume.file("docs/budget.ods"), volume.file("notes.txt"),
		volume.file("unlabelled.txt")}));

	// The label choice narrows the rows; the status says of how many.
	BMessage hot(kMsgChooseLabel);
	hot.AddInt32("slot", 1);
	window->PostMessage(&hot);
	ASSERT_TRUE(WaitFor([&] { return window->ShownPaths().size() == 3; }));
	BMessage other(kMsgChooseLabel);
	other.AddInt32("slot", 2);
	window->PostMessage(&other);
	ASSERT_TRUE(WaitForRows({}));
	window->Lock();
	EXPECT_STREQ(window->StatusText(), "0 labeled files (of 3)");
	window->Unlock();
}

TEST_F(FilesWindowTest, VolumeWithoutIndexIsWalkedAndSaysHowToMakeItInstant)
{
	test::TestVolume volume(dir.path(), "plain");
	ASSERT_TRUE(volume.mounted());
	std::vector<std::string> expected;
	mkdir(volume.file("a").c_str(), 0755);
	mkdir(volume.file("a/b").c_str(), 0755);
	for (int i = 0; i < 40; i++) {
		std::string path = volume.file("a/b/f" + std::to_string(100 + i));
		ASSERT_TRUE(test::write_file(path, "x"));
		if (i % 4 == 0) {
			ASSERT_TRUE(test::label_here(path, "Hot"));
			expected.push_back(path);
		}
	}
	// A volume mounted inside is not walked into.
	test::TestVolume inner(volume.path(), "inner");
	ASSERT_TRUE(inner.mounted());
	ASSERT_TRUE(test::write_file(inner.file("elsewhere"), "x"));
	ASSERT_TRUE(test::label_here(inner.file("elsewhere"), "Hot"));

	Open(volume);
	ASSERT_TRUE(WaitForRows(expected));
	window->Lock();
	std::string hint = window->HintText();
	window->Unlock();
	EXPECT_NE(hint.find("ticking it in HuemarkIndexer makes this instant"), std::string::npos)
		<< hint;
}

TEST_F(FilesWindowTest, CancelStopsTheWalk)
{
	test::TestVolume volume(dir.path(), "large");
	ASSERT_TRUE(volume.mounted());
	for (int d = 0; d < 40; d++) {
		std::string folder = volume.file("d" + std::to_string(d));
		mkdir(folder.c_str(), 0755);
		for (int i = 0; i < 500; i++)
			ASSERT_TRUE(test::write_file(folder + "/f" + std::to_string(i), ""));
	}
	std::string trace;
	bool ended;
	{
		test::StdoutCapture out;
		Open(volume);
		// The cancel is handled right after the walk starts, long before it
		// could have looked through 20,000 files.
		window->PostMessage(kMsgCancelScan);
		ended = test::wait_until([&] {
			std::string text = out.Text();
			return text.find("Scan cancelled: ") != std::string::npos
				|| text.find("Scan done: ") != std::string::npos;
		}, 20000000);
		trace = out.Text();
	}
	ASSERT_TRUE(ended);
	EXPECT_NE(trace.find("Scan cancelled: large"), std::string::npos) << trace;
}

TEST_F(FilesWindowTest, EnterAndDoubleClickOpenWithTheDefaultApplication)
{
	test::TestVolume volume(dir.path(), "open");
	ASSERT_TRUE(volume.mounted());
	ASSERT_TRUE(test::write_file(volume.file("a report.txt"), "x"));
	ASSERT_TRUE(test::write_file(volume.file("b; rm -rf x"), "x"));
	ASSERT_TRUE(test::label_here(volume.file("a report.txt"), "Hot"));
	ASSERT_TRUE(test::label_here(volume.file("b; rm -rf x"), "Hot"));
	test::FakeXdgOpen xdg(dir.path());

	Open(volume);
	ASSERT_TRUE(WaitForRows({volume.file("a report.txt"), volume.file("b; rm -rf x")}));
	window->Lock();
	window->List()->MakeFocus(true);
	window->Unlock();
	ASSERT_EQ(platform::testing::press_key("Down"), B_OK);
	ASSERT_EQ(platform::testing::press_key("Enter"), B_OK);
	// The path is one argument, spaces and all.
	ASSERT_TRUE(xdg.WaitFor("arg " + volume.file("a report.txt") + "\n")) << xdg.Text();

	BPoint second = RowPoint(1);
	ASSERT_EQ(platform::testing::click(second), B_OK);
	ASSERT_EQ(platform::testing::click(second), B_OK);
	ASSERT_TRUE(xdg.WaitFor("arg " + volume.file("b; rm -rf x") + "\n")) << xdg.Text();
	EXPECT_EQ(xdg.Text(), "arg " + volume.file("a report.txt") + "\narg "
		+ volume.file("b; rm -rf x") + "\n") << "no shell ever saw the name";
}

TEST_F(FilesWindowTest, ShowInFolderWithoutASessionBusOpensTheFolder)
{
	test::TestVolume volume(dir.path(), "show");
	ASSERT_TRUE(volume.mounted());
	mkdir(volume.file("photos").c_str(), 0755);
	ASSERT_TRUE(test::write_file(volume.file("photos/cat.png"), "x"));
	ASSERT_TRUE(test::label_here(volume.file("photos/cat.png"), "Hot"));
	test::FakeXdgOpen xdg(dir.path());
	unsetenv("DBUS_SESSION_BUS_ADDRESS");
	setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);

	Open(volume);
	ASSERT_TRUE(WaitForRows({volume.file("photos/cat.png")}));
	Select(0);
	ASSERT_EQ(platform::testing::click(ShowButtonPoint()), B_OK);
	ASSERT_TRUE(xdg.WaitFor("arg " + volume.file("photos") + "\n")) << xdg.Text();
	EXPECT_EQ(xdg.Text(), "arg " + volume.file("photos") + "\n");
}

TEST_F(FilesWindowTest, ShowInFolderAsksTheFileManagerOnTheSessionBus)
{
	test::TestVolume volume(dir.path(), "show");
	ASSERT_TRUE(volume.mounted());
	mkdir(volume.file("photos").c_str(), 0755);
	ASSERT_TRUE(test::write_file(volume.file("photos/cat photo.png"), "x"));
	ASSERT_TRUE(test::label_here(volume.file("photos/cat photo.png"), "Hot"));
	test::FakeXdgOpen xdg(dir.path());
	test::PrivateBus bus(dir.path());
	ASSERT_FALSE(bus.Address().empty());
	std::string record = dir.file("show-items");
	test::Child manager({test::binary_path("tests/files/files_fake_file_manager"), record},
		dir.file("manager.out"));
	ASSERT_TRUE(manager.WaitForOutput("ready\n"));

	Open(volume);
	ASSERT_TRUE(WaitForRows({volume.file("photos/cat photo.png")}));
	Select(0);
	ASSERT_EQ(platform::testing::click(ShowButtonPoint()), B_OK);
	ASSERT_TRUE(test::wait_until([&] {
		return test::read_file(record).find("uri file://" + volume.file("photos/cat%20photo.png")
			+ "\n")
			!= std::string::npos;
	}, 10000000)) << test::read_file(record);
	EXPECT_EQ(xdg.Text(), "") << "the folder is not opened when the file manager answers";
}

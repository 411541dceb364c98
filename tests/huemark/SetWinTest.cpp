// The settings window on the offscreen display: what it shows from the
// settings file, what it writes and when, and its actions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <AppDefs.h>
#include <Application.h>
#include <CheckBox.h>
#include <DisplayTesting.h>
#include <FsInfo.h>
#include <Message.h>
#include <Path.h>
#include <TextControl.h>
#include <TypeConstants.h>
#include <Volume.h>
#include <VolumeRoster.h>

#include "ColorBox.h"
#include "LabelPalette.h"
#include "Settings.h"
#include "AboutInfo.h"
#include "TestEnvironment.h"
#include "helpers/StdoutCapture.h"
#include "setWin.h"

namespace pt = platform::testing;

namespace {

const char* kDefaultNames[7] = {"Essential", "Hot", "In Progress", "Cool", "Personal",
	"Project 1", "Project 2"};

bool same(rgb_color a, rgb_color b)
{
	return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

std::string settings_path()
{
	BPath path;
	if (settings_file_path(&path) != B_OK)
		return std::string();
	return path.Path();
}

// Waits until the settings file holds a message that `accept` takes.
template <typename Accept>
bool wait_for_settings(Accept accept, BMessage* found, bigtime_t timeout = 30000000)
{
	bigtime_t end = system_time() + timeout;
	do {
		BMessage settings;
		if (access(settings_path().c_str(), F_OK) == 0 && load_settings_file(&settings) == B_OK
			&& accept(settings)) {
			*found = settings;
			return true;
		}
		snooze(10000);
	} while (system_time() < end);
	return false;
}

class SetWinTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		pt::use_offscreen_display();
		// Each test starts from a first run, also when several share a process.
		unlink(settings_path().c_str());
		fApp = new BApplication("application/x-vnd.huemark-test-setwin");
	}
	void TearDown() override { delete fApp; }

	// Screen point of a view's centre, the window at its built-in place.
	static BPoint Centre(BRect frameInMain, BPoint windowLeftTop = BPoint(200, 100))
	{
		return BPoint(windowLeftTop.x + (frameInMain.left + frameInMain.right) / 2,
			windowLeftTop.y + (frameInMain.top + frameInMain.bottom) / 2);
	}

	test::Watchdog fWatchdog{60, "settings window"};
	BApplication* fApp = nullptr;
};

}  // namespace

TEST_F(SetWinTest, WithoutSettingsFileShowsDefaultsAndSaysSo)
{
	test::StdoutCapture capture;
	setWin* window = new setWin();
	EXPECT_EQ(capture.Stop(), "file.SetTo() B_ENTRY_NOT_FOUND \n");

	EXPECT_STREQ(window->Title(), "Labels");
	EXPECT_EQ(window->Frame(), BRect(200, 100, 395, 375));
	for (int32 i = 0; i < 7; i++) {
		EXPECT_STREQ(window->NameField(i)->Text(), kDefaultNames[i]);
		EXPECT_TRUE(same(window->Swatch(i)->GetColor(), label_slot_color(i + 1)));
		EXPECT_EQ(window->Swatch(i)->Frame(), BRect(5, 5 + 25 * i, 25, 25 + 25 * i));
		EXPECT_EQ(window->NameField(i)->Frame(), BRect(26, 5 + 25 * i, 190, 25 + 25 * i));
	}
	EXPECT_EQ(window->TintBox()->Value(), 1);
	EXPECT_EQ(window->ModifyBox()->Value(), 1);
	EXPECT_STREQ(window->TintBox()->Label(), "Tint Icons");
	EXPECT_STREQ(window->ModifyBox()->Label(), "Set Modified");
	delete window;
	EXPECT_NE(access(settings_path().c_str(), F_OK), 0) << "building the window wrote the file";
}

TEST_F(SetWinTest, StoredSettingsAreShown)
{
	BMessage stored((uint32)0);
	stored.AddPoint("winloc", BPoint(40, 60));
	stored.AddBool("DoTint", false);
	const uint8 odd[4] = {1, 2, 3, 4};
	// Any type will do for a swatch; a short item is ignored.
	stored.AddData("box3", 'RAWT', odd, 4, true, 1);
	stored.AddData("box4", B_ANY_TYPE, odd, 2, true, 1);
	stored.AddString("label2", "Urgent");
	stored.AddString("label5", "");
	stored.AddInt32("label6", 12);
	ASSERT_EQ(save_settings_file(stored), B_OK);

	test::StdoutCapture capture;
	setWin* window = new setWin();
	EXPECT_EQ(capture.Stop(), "");

	EXPECT_EQ(window->Frame().LeftTop(), BPoint(40, 60));
	EXPECT_EQ(window->TintBox()->Value(), 0);
	EXPECT_EQ(window->ModifyBox()->Value(), 1);
	EXPECT_TRUE(same(window->Swatch(2)->GetColor(), make_color(1, 2, 3, 4)));
	EXPECT_TRUE(same(window->Swatch(3)->GetColor(), label_slot_color(4)));
	EXPECT_STREQ(window->NameField(1)->Text(), "Urgent");
	EXPECT_STREQ(window->NameField(4)->Text(), "");
	EXPECT_STREQ(window->NameField(5)->Text(), "Project 1");

	// The next save writes the stored swatch back and every field in full.
	window->Save();
	BMessage saved;
	ASSERT_EQ(load_settings_file(&saved), B_OK);
	const void* data;
	ssize_t size;
	ASSERT_EQ(saved.FindData("box3", B_ANY_TYPE, 0, &data, &size), B_OK);
	ASSERT_EQ(size, 4);
	EXPECT_EQ(memcmp(data, odd, 4), 0);
	ASSERT_EQ(saved.FindData("box1", B_ANY_TYPE, 0, &data, &size), B_OK);
	rgb_color orange = label_slot_color(1);
	EXPECT_EQ(memcmp(data, &orange, 4), 0);
	BPoint where;
	ASSERT_EQ(saved.FindPoint("winloc", &where), B_OK);
	EXPECT_EQ(where, BPoint(40, 60));
	bool flag = true;
	EXPECT_EQ(saved.FindBool("DoTint", &flag), B_OK);
	EXPECT_FALSE(flag);
	const char* name;
	ASSERT_EQ(saved.FindString("label5", &name), B_OK);
	EXPECT_STREQ(name, "");
	ASSERT_EQ(saved.FindString("label6", &name), B_OK);
	EXPECT_STREQ(name, "Project 1");
	delete window;
}

TEST_F(SetWinTest, ToggleSavesAtOnceWithTheNamesTypedSoFar)
{
	setWin* window = new setWin();
	window->Show();
	ASSERT_NE(pt::find_window("Labels"), nullptr);

	// Type a new first name: click into the field, clear it, type.
	ASSERT_EQ(pt::click(Centre(BRect(26, 5, 190, 25))), B_OK);
	for (int i = 0; i < 12; i++) {
		pt::press_key("End");
		pt::press_key("Backspace");
	}
	ASSERT_EQ(pt::type_text("Typed"), B_OK);
	ASSERT_EQ(pt::click(Centre(BRect(5, 180, 110, 200))), B_OK);  // "Tint Icons"

	BMessage saved;
	ASSERT_TRUE(wait_for_settings([](const BMessage& m) {
		bool tint = true;
		return m.FindBool("DoTint", &tint) == B_OK && !tint;
	}, &saved));
	const char* name = nullptr;
	ASSERT_EQ(saved.FindString("label1", &name), B_OK);
	EXPECT_STREQ(name, "Typed");
	bool modify = false;
	EXPECT_EQ(saved.FindBool("DoModify", &modify), B_OK);
	EXPECT_TRUE(modify);
	EXPECT_EQ(saved.CountNames(B_ANY_TYPE), 17);

	// A second click ticks it again, and "Set Modified" saves likewise.
	ASSERT_EQ(pt::click(Centre(BRect(5, 180, 110, 200))), B_OK);
	ASSERT_EQ(pt::click(Centre(BRect(5, 200, 110, 220))), B_OK);
	ASSERT_TRUE(wait_for_settings([](const BMessage& m) {
		bool tint = false, modify = true;
		return m.FindBool("DoTint", &tint) == B_OK && tint
			&& m.FindBool("DoModify", &modify) == B_OK && !modify;
	}, &saved));

	ASSERT_TRUE(window->Lock());
	EXPECT_TRUE(window->DoTint());
	EXPECT_FALSE(window->DoModify());
	EXPECT_EQ(window->TintBox()->Value(), 1);
	EXPECT_EQ(window->ModifyBox()->Value(), 0);
	window->Quit();
}

// Closing by the close box and by the program's 'quit' both save and ask
// the application to quit.
TEST_F(SetWinTest, ClosingSavesAndAsksTheApplicationToQuit)
{
	for (uint32 what : {(uint32)B_QUIT_REQUESTED, (uint32)'quit'}) {
		unlink(settings_path().c_str());
		setWin* window = new setWin();
		ASSERT_TRUE(window->NameField(6) != nullptr);
		window->NameField(6)->SetText("Renamed");
		window->Show();
		ASSERT_NE(pt::find_window("Labels"), nullptr);
		int32 queuedBefore = fApp->CountQueuedMessages();

		ASSERT_EQ(window->PostMessage(what), B_OK);
		ASSERT_TRUE(pt::wait_window_closed("Labels"));

		BMessage saved;
		ASSERT_EQ(load_settings_file(&saved), B_OK);
		const char* name = nullptr;
		ASSERT_EQ(saved.FindString("label7", &name), B_OK);
		EXPECT_STREQ(name, "Renamed");
		BPoint where;
		ASSERT_EQ(saved.FindPoint("winloc", &where), B_OK);
		EXPECT_EQ(where, BPoint(200, 100));
		EXPECT_EQ(fApp->CountQueuedMessages(), queuedBefore + 1);
	}
}

TEST_F(SetWinTest, ErrorCheckNamesTheStatus)
{
	struct Case {
		status_t status;
		const char* printed;
	};
	const Case cases[] = {
		{B_OK, "B_OK \n"}, {B_ERROR, "B_ERROR \n"}, {B_ENTRY_NOT_FOUND, "B_ENTRY_NOT_FOUND \n"},
		{B_FILE_ERROR, "B_FILE_ERROR \n"}, {B_NOT_ALLOWED, "B_NOT_ALLOWED \n"},
		{B_DEVICE_FULL, "B_DEVICE_FULL \n"}, {B_NO_MEMORY, "B_NO_MEMORY \n"},
		{B_BAD_VALUE, "B_BAD_VALUE \n"}, {B_BUSY, "B_BUSY \n"}, {B_NO_INIT, "B_NO_INIT \n"},
		{B_PERMISSION_DENIED, "B_PERMISSION_DENIED \n"}, {B_FILE_EXISTS, "B_FILE_EXISTS \n"},
		{B_TIMED_OUT, ""}, {12345, ""},
	};
	setWin* window = new setWin();
	for (const Case& c : cases) {
		test::StdoutCapture capture;
		window->error_check("call() ", c.status);
		EXPECT_EQ(capture.Stop(), std::string("call() ") + c.printed) << c.status;
	}
	delete window;
}

TEST_F(SetWinTest, TrackerButtonOnlyShowsItsNotice)
{
	setWin* window = new setWin();
	window->Show();
	ASSERT_NE(pt::find_window("Labels"), nullptr);
	size_t windowsBefore = pt::list_windows().size();
	ASSERT_EQ(pt::click(Centre(BRect(5, 220, 190, 240))), B_OK);
	ASSERT_NE(pt::find_window("Huemark"), nullptr);
	EXPECT_EQ(pt::list_windows().size(), windowsBefore + 1);
	// The window goes on handling messages while the notice is up.
	ASSERT_EQ(pt::click(Centre(BRect(5, 180, 110, 200))), B_OK);
	BMessage saved;
	EXPECT_TRUE(wait_for_settings([](const BMessage& m) { return m.HasBool("DoTint"); }, &saved));
	// The notice is dismissed, so no later test finds it: a click on its
	// icon stripe makes it the active window, and Enter presses its button.
	BRect notice;
	for (const pt::WindowInfo& info : pt::list_windows())
		if (info.title == "Huemark")
			notice = info.frame;
	ASSERT_TRUE(notice.IsValid());
	ASSERT_EQ(pt::click(notice.LeftTop() + BPoint(10, 10)), B_OK);
	ASSERT_EQ(pt::press_key("Enter"), B_OK);
	EXPECT_TRUE(pt::wait_window_closed("Huemark"));
	ASSERT_TRUE(window->Lock());
	window->Quit();
}

// "Thank you, and good night!" (the default button, Enter) does nothing;
// "Yay, homepage!" (Escape, the first button) opens the maker's page in the
// browser the user configured.
TEST_F(SetWinTest, AboutOpensTheHomepageOnlyWhenAskedTo)
{
	test::TempDir dir;
	std::string log = dir.file("browser.log");
	std::string script = dir.file("browser.sh");
	ASSERT_TRUE(test::write_file(script, "#!/bin/sh\necho \"$@\" >> '" + log + "'\n"));
	ASSERT_EQ(chmod(script.c_str(), 0755), 0);
	std::string config = std::string(getenv("XDG_CONFIG_HOME")) + "/huemark-platform";
	ASSERT_EQ(system(("mkdir -p '" + config + "'").c_str()), 0);
	ASSERT_TRUE(test::write_file(config + "/browser", script + "\n"));

	setWin* window = new setWin();
	window->Show();
	ASSERT_NE(pt::find_window("Labels"), nullptr);
	BPoint about = Centre(BRect(125, 185, 180, 205));

	ASSERT_EQ(pt::click(about), B_OK);
	ASSERT_NE(pt::find_window("Huemark"), nullptr);
	ASSERT_EQ(pt::press_key("Enter"), B_OK);
	ASSERT_TRUE(pt::wait_window_closed("Huemark"));

	ASSERT_EQ(pt::click(about), B_OK);
	ASSERT_NE(pt::find_window("Huemark"), nullptr);
	ASSERT_EQ(pt::press_key("Escape"), B_OK);
	ASSERT_TRUE(pt::wait_window_closed("Huemark"));

	// The browser is a child process: wait for the whole line it writes.
	std::string expected = std::string(HUEMARK_MAKER_URL) + "\n";
	test::wait_for([&] { return test::read_file(log) == expected; });
	EXPECT_EQ(test::read_file(log), expected);
	ASSERT_TRUE(window->Lock());
	window->Quit();
}

// "Turn on label indexing…" creates the label index on the boot volume and
// confirms; a second press finds it in place and confirms all the same.
TEST_F(SetWinTest, IndexButtonCreatesTheLabelIndexOnTheBootVolume)
{
	BVolumeRoster roster;
	BVolume boot;
	ASSERT_EQ(roster.GetBootVolume(&boot), B_OK);
	index_info info;
	ASSERT_NE(fs_stat_index(boot.Device(), "META:label", &info), B_OK)
		<< "the sandbox already has a label index";

	setWin* window = new setWin();
	window->Show();
	ASSERT_NE(pt::find_window("Labels"), nullptr);
	for (int press = 0; press < 2; press++) {
		ASSERT_EQ(pt::click(Centre(BRect(5, 246, 190, 266))), B_OK);
		ASSERT_NE(pt::find_window("Huemark"), nullptr) << "press " << press;
		ASSERT_EQ(fs_stat_index(boot.Device(), "META:label", &info), B_OK);
		EXPECT_EQ(info.type, (uint32)B_STRING_TYPE);
		ASSERT_EQ(pt::press_key("Enter"), B_OK);
		ASSERT_TRUE(pt::wait_window_closed("Huemark"));
	}
	ASSERT_TRUE(window->Lock());
	window->Quit();
}

// Clicking two name fields and then pressing Tab leaves exactly one field
// with the focus ring and the caret: the one Tab reached.
TEST_F(SetWinTest, OnlyTheFocusedFieldShowsRingAndCaret)
{
	setWin* window = new setWin();
	window->Show();
	auto* shown = pt::find_window("Labels");
	ASSERT_NE(shown, nullptr);
	auto field = [](int32 i) { return BRect(26, 5 + 25 * i, 190, 25 + 25 * i); };
	// Focus-coloured pixels on the top row inside each field's bevel.
	auto rings = [&]() {
		std::vector<int32> counts;
		for (int32 i = 0; i < 7; i++) {
			int32 count = 0;
			BRect frame = field(i);
			for (int32 x = (int32)frame.left + 2; x < (int32)frame.right - 1; x++) {
				rgb_color c = pt::pixel_at(shown, x, (int32)frame.top + 1);
				count += c.red == 0 && c.green == 0 && c.blue == 229;
			}
			counts.push_back(count);
		}
		return counts;
	};
	ASSERT_EQ(pt::click(Centre(field(0))), B_OK);
	ASSERT_EQ(pt::click(Centre(field(1))), B_OK);
	ASSERT_EQ(pt::press_key("Tab"), B_OK);
	bigtime_t end = system_time() + 30000000;
	while (rings()[2] == 0 && system_time() < end)
		pt::wait_for_new_frame(shown, 100000);
	ASSERT_TRUE(window->Lock());
	window->UpdateIfNeeded();
	window->Unlock();
	pt::wait_for_new_frame(shown, 100000);
	std::vector<int32> counts = rings();
	std::vector<int32> ringed;
	for (int32 i = 0; i < 7; i++)
		if (counts[i] > 0)
			ringed.push_back(i);
	EXPECT_EQ(ringed, std::vector<int32>{2}) << "fields showing a focus ring";
	ASSERT_TRUE(window->Lock());
	window->Quit();
}

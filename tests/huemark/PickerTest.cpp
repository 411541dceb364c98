// The label picker on the offscreen display: the menu it builds, the
// squares as they are drawn, and what each choice does to real files. The
// picker runs on the test's thread, as on the application's; a driver
// thread looks at the open menu and clicks like a user.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <AppDefs.h>
#include <Bitmap.h>
#include <DisplayTesting.h>
#include <Entry.h>
#include <InterfaceDefs.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>
#include <Node.h>
#include <Path.h>
#include <PopUpMenu.h>
#include <Screen.h>

#include "Huemark.h"
#include "IconMenuItem.h"
#include "LabelPalette.h"
#include "LabelPicker.h"
#include "Settings.h"
#include "TestEnvironment.h"
#include "helpers/StdoutCapture.h"

namespace pt = platform::testing;

namespace {

uint32 packed(rgb_color c)
{
	return ((uint32)c.red << 16) | ((uint32)c.green << 8) | c.blue;
}

// What the driver sees of the open menu.
struct OpenMenu {
	BRect frame;                  // screen coordinates
	std::vector<uint32> pixels;   // 0x00RRGGBB, row after row
	int32 width = 0;
	int32 height = 0;

	uint32 At(int32 x, int32 y) const { return pixels[(size_t)y * width + x]; }

	// Left-top of the first 16×16 block of `color` at or below row `fromY`.
	bool FindSquare(uint32 color, int32 fromY, int32* left, int32* top) const
	{
		for (int32 y = fromY; y + 16 <= height; y++)
			for (int32 x = 0; x + 16 <= width; x++) {
				if (At(x, y) != color)
					continue;
				bool solid = true;
				for (int32 dy = 0; dy < 16 && solid; dy++)
					for (int32 dx = 0; dx < 16 && solid; dx++)
						solid = At(x + dx, y + dy) == color;
				if (solid) {
					*left = x;
					*top = y;
					return true;
				}
			}
		return false;
	}

	int32 Count(uint32 color) const
	{
		int32 n = 0;
		for (uint32 p : pixels)
			n += p == color;
		return n;
	}

	BPoint Screen(int32 x, int32 y) const { return BPoint(frame.left + x, frame.top + y); }
};

bool wait_for_menu(OpenMenu* menu)
{
	bigtime_t end = system_time() + 10000000;
	while (system_time() < end) {
		for (const pt::WindowInfo& info : pt::list_windows()) {
			if (!info.visible || info.type != B_POPUP_MENU_WINDOW)
				continue;
			platform::DisplayWindow* window = pt::find_window(info.title.c_str(), 2000000);
			if (window == nullptr)
				continue;
			// One more frame may still be on its way after the first.
			pt::wait_for_new_frame(window, 200000);
			menu->frame = info.frame;
			return pt::copy_pixels(window, &menu->pixels, &menu->width, &menu->height);
		}
		snooze(10000);
	}
	return false;
}

// Runs the picker through RefsReceived with the driver acting on the open
// menu; returns what was printed.
std::string run_picker(Huemark* app, BMessage* refs, const std::function<void(const OpenMenu&)>& act,
	bool* menuSeen = nullptr)
{
	bool seen = false;
	std::thread driver([&] {
		OpenMenu menu;
		seen = wait_for_menu(&menu);
		if (seen)
			act(menu);
		else
			pt::press_key("Escape");
	});
	test::StdoutCapture capture;
	app->RefsReceived(refs);
	std::string output = capture.Stop();
	driver.join();
	if (menuSeen != nullptr)
		*menuSeen = seen;
	return output;
}

// Clicks the item of label slot `slot` (1 to 7) by its colour square.
void click_slot(const OpenMenu& menu, int slot)
{
	int32 left = 0, top = 0;
	if (menu.FindSquare(packed(label_slot_color(slot)), 0, &left, &top))
		pt::click(menu.Screen(left + 40, top + 8));
}

// The fixed items sit above the first square and below the last one; their
// height is the distance between two label rows.
void click_first_item(const OpenMenu& menu)
{
	int32 left, top1, top2;
	if (menu.FindSquare(packed(label_slot_color(1)), 0, &left, &top1)
		&& menu.FindSquare(packed(label_slot_color(2)), 0, &left, &top2))
		pt::click(menu.Screen(left + 40, (top2 - top1) / 2 + 1));
}

void click_last_item(const OpenMenu& menu)
{
	int32 left, top1, top2;
	if (menu.FindSquare(packed(label_slot_color(1)), 0, &left, &top1)
		&& menu.FindSquare(packed(label_slot_color(2)), 0, &left, &top2))
		pt::click(menu.Screen(left + 40, menu.height - 2 - (top2 - top1) / 2));
}

std::string label_of(const std::string& path)
{
	BNode node(path.c_str());
	char buffer[256] = {};
	ssize_t n = node.ReadAttr("META:label", B_STRING_TYPE, 0, buffer, sizeof(buffer) - 1);
	return n > 0 ? std::string(buffer, n) : std::string("<none>");
}

class PickerTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		pt::use_offscreen_display();
		pt::set_pointer(BPoint(300, 200));
		BPath settings;
		if (settings_file_path(&settings) == B_OK)
			unlink(settings.Path());
		fApp = new Huemark();
	}
	void TearDown() override { delete fApp; }

	void AddFile(BMessage* refs, const std::string& path)
	{
		ASSERT_TRUE(test::write_file(path, "data"));
		entry_ref ref;
		ASSERT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK);
		refs->AddRef("refs", &ref);
	}

	void SaveNames(const std::vector<const char*>& names)
	{
		BMessage settings((uint32)0);
		for (size_t i = 0; i < names.size(); i++)
			settings.AddString(label_slot_key((int)i + 1), names[i]);
		ASSERT_EQ(save_settings_file(settings), B_OK);
	}

	test::Watchdog fWatchdog{60, "label picker"};
	test::TempDir fDir;
	Huemark* fApp = nullptr;
};

}  // namespace

TEST_F(PickerTest, MenuHoldsFixedItemsAndStoredNames)
{
	BMessage settings((uint32)0);
	settings.AddString("label1", "Urgent");
	settings.AddString("label3", "");
	settings.AddString("label7", "Gr\xC3\xBC" "n");
	BPopUpMenu* menu = make_label_menu(&settings);
	ASSERT_EQ(menu->CountItems(), 11);
	EXPECT_STREQ(menu->Name(), "templates");

	const char* expected[11] = {"no label", nullptr, "Urgent", "Hot", "", "Cool", "Personal",
		"Project 1", "Gr\xC3\xBCn", nullptr, "settings\xE2\x80\xA6"};
	for (int32 i = 0; i < 11; i++) {
		BMenuItem* item = menu->ItemAt(i);
		ASSERT_NE(item, nullptr);
		EXPECT_EQ(item->Message(), nullptr) << i;
		if (expected[i] == nullptr) {
			EXPECT_NE(dynamic_cast<BSeparatorItem*>(item), nullptr) << i;
			continue;
		}
		EXPECT_STREQ(item->Label(), expected[i]) << i;
		IconMenuItem* iconItem = dynamic_cast<IconMenuItem*>(item);
		EXPECT_EQ(iconItem != nullptr, i >= 2 && i <= 8) << i;
	}
	EXPECT_EQ(strlen(menu->ItemAt(10)->Label()), strlen("settings") + 3);

	// Each slot's own copy is a solid square of its colour, although one
	// bitmap was painted seven times.
	BScreen screen;
	for (int slot = 1; slot <= 7; slot++) {
		IconMenuItem* item = dynamic_cast<IconMenuItem*>(menu->ItemAt(slot + 1));
		ASSERT_NE(item, nullptr);
		ASSERT_NE(item->Icon(), nullptr);
		rgb_color color = label_slot_color(slot);
		uint8 index = screen.IndexForColor(color.red, color.green, color.blue, 255);
		const BBitmap* icon = item->Icon();
		EXPECT_EQ(icon->Bounds(), BRect(0, 0, 15, 15));
		const uint8* bits = (const uint8*)icon->Bits();
		for (int32 y = 0; y < 16; y++)
			for (int32 x = 0; x < 16; x++)
				ASSERT_EQ(bits[y * icon->BytesPerRow() + x], index) << "slot " << slot;
	}
	delete menu;
}

TEST_F(PickerTest, DrawnSquaresAreSolidSlotColoursBesideTheirNames)
{
	BMessage refs(B_REFS_RECEIVED);
	OpenMenu seen;
	bool menuSeen = false;
	std::string output = run_picker(fApp, &refs, [&](const OpenMenu& menu) {
		seen = menu;
		pt::press_key("Escape");
	}, &menuSeen);
	ASSERT_TRUE(menuSeen);

	int32 firstLeft = -1;
	int32 previousTop = -1;
	for (int slot = 1; slot <= 7; slot++) {
		uint32 color = packed(label_slot_color(slot));
		int32 left, top;
		ASSERT_TRUE(seen.FindSquare(color, previousTop + 1, &left, &top)) << "slot " << slot;
		if (slot < 7) {  // black is also the text colour
			EXPECT_EQ(seen.Count(color), 256) << "slot " << slot;
		}
		if (firstLeft < 0)
			firstLeft = left;
		EXPECT_EQ(left, firstLeft) << "slot " << slot;
		EXPECT_GT(top, previousTop + 15) << "slot " << slot;
		previousTop = top;

		// The name starts 20 units right of the icon's left edge: nothing
		// but background between the square and the text.
		bool inkBefore = false;
		bool inkAfter = false;
		uint32 background = seen.At(left + 17, top + 8);
		for (int32 y = top; y < top + 16; y++) {
			for (int32 x = left + 16; x < left + 19; x++)
				inkBefore = inkBefore || seen.At(x, y) != background;
			for (int32 x = left + 19; x < left + 30 && x < seen.width; x++)
				inkAfter = inkAfter || seen.At(x, y) != background;
		}
		EXPECT_FALSE(inkBefore) << "slot " << slot;
		EXPECT_TRUE(inkAfter) << "slot " << slot;
	}
	EXPECT_EQ(output.find("<add>"), std::string::npos);
	EXPECT_EQ(output.find("<remove>"), std::string::npos);
	EXPECT_TRUE(fApp->RefsWereReceived());
}

TEST_F(PickerTest, ChoosingALabelAddsItToEveryFile)
{
	BMessage refs(B_REFS_RECEIVED);
	AddFile(&refs, fDir.file("one"));
	AddFile(&refs, fDir.file("two"));
	std::string output = run_picker(fApp, &refs, [](const OpenMenu& menu) { click_slot(menu, 2); });

	size_t open = output.find("<add>\n");
	size_t close = output.find("</add>\n");
	ASSERT_NE(open, std::string::npos) << output;
	ASSERT_NE(close, std::string::npos) << output;
	std::string inside = output.substr(open + 6, close - open - 6);
	// The engine's trace for two unlabelled files lies between the lines.
	size_t first = inside.find("NO LABEL\n");
	ASSERT_NE(first, std::string::npos) << output;
	EXPECT_NE(inside.find("NO LABEL\n", first + 1), std::string::npos) << output;
	EXPECT_EQ(output.find("<remove>"), std::string::npos);

	EXPECT_EQ(label_of(fDir.file("one")), std::string("Hot", 4));
	EXPECT_EQ(label_of(fDir.file("two")), std::string("Hot", 4));
	EXPECT_TRUE(fApp->RefsWereReceived());
}

// The choice is told apart by its text alone, so a slot carrying a fixed
// item's text acts like that item. Each case starts an application of its
// own, so each is a test of its own.
struct ChoiceCase {
	const char* what;
	std::vector<const char*> names;
	std::function<void(const OpenMenu&)> click;
	const char* labelAfter;   // nullptr: no label
	bool removeTrace;
	bool settingsChosen;
};

const ChoiceCase kChoiceCases[] = {
	{"FixedNoLabel", {}, click_first_item, nullptr, true, false},
	{"SlotNamedNoLabel", {"Essential", "Hot", "no label"},
		[](const OpenMenu& m) { click_slot(m, 3); }, nullptr, true, false},
	{"SlotWithEmptyName", {"Essential", "Hot", ""},
		[](const OpenMenu& m) { click_slot(m, 3); }, "", false, false},
	{"FixedSettings", {}, click_last_item, "Old", false, true},
	{"SlotNamedSettings", {"Essential", "settings\xE2\x80\xA6"},
		[](const OpenMenu& m) { click_slot(m, 2); }, "Old", false, true},
};

class PickerChoiceTest : public PickerTest, public ::testing::WithParamInterface<int> {};

TEST_P(PickerChoiceTest, ChoiceIsMadeByText)
{
	const ChoiceCase& c = kChoiceCases[GetParam()];
	SaveNames(c.names);
	std::string path = fDir.file("file");
	BMessage refs(B_REFS_RECEIVED);
	AddFile(&refs, path);
	BNode node(path.c_str());
	ASSERT_EQ(node.WriteAttr("META:label", B_STRING_TYPE, 0, "Old", 4), 4);

	std::string output = run_picker(fApp, &refs, c.click);

	if (c.labelAfter == nullptr) {
		EXPECT_EQ(label_of(path), "<none>");
	} else {
		EXPECT_EQ(label_of(path), std::string(c.labelAfter, strlen(c.labelAfter) + 1));
	}
	EXPECT_EQ(output.find("<remove>\n") != std::string::npos, c.removeTrace) << output;
	EXPECT_EQ(output.find("</remove>\n") != std::string::npos, c.removeTrace) << output;
	EXPECT_EQ(output.find("<add>\n") != std::string::npos, !c.removeTrace && !c.settingsChosen)
		<< output;
	EXPECT_EQ(fApp->RefsWereReceived(), !c.settingsChosen);
}

INSTANTIATE_TEST_SUITE_P(Choices, PickerChoiceTest,
	::testing::Range(0, (int)(sizeof(kChoiceCases) / sizeof(kChoiceCases[0]))),
	[](const ::testing::TestParamInfo<int>& info) { return std::string(kChoiceCases[info.param].what); });

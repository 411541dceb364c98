// Pop-up menus on the offscreen display: Go blocks until a click, a
// dismissal or the keyboard ends it; placement keeps the menu on screen;
// Go works from a window's thread; a menu owns its items.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <Display.h>
#include <DisplayTesting.h>
#include <Menu.h>
#include <MenuItem.h>
#include <MenuTracker.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <StylePainter.h>

#include "ControlsSupport.h"

using namespace platform::testing;

namespace {

// CountedItem's destructor raises this, so a test can see when items die. It is atomic because a
// menu that deletes itself after an asynchronous Go may do so on another thread while the test
// polls. It is shared by the whole file and has to be zeroed before each count.
std::atomic<int> gItemsDeleted{0};

class CountedItem : public BMenuItem {
public:
	CountedItem(const char* label, BMessage* message = NULL) : BMenuItem(label, message) {}
	~CountedItem() override { gItemsDeleted++; }
};

// An item whose content is a red square where an icon item draws its icon
// (ContentLocation − (10, 0)), to check that the menu draws through the
// subclass's DrawContent at that place.
class SquareItem : public BMenuItem {
public:
	explicit SquareItem(const char* label) : BMenuItem(label, NULL) {}
	void DrawContent() override
	{
		// BRect includes both edges, so x from −10 to +5 and y from 0 to +15 make a square of 16
		// by 16 pixels.
		BPoint at = ContentLocation();
		Menu()->SetHighColor(255, 0, 0);
		Menu()->FillRect(BRect(at.x - 10, at.y, at.x + 5, at.y + 15));
	}
};

// An item with a coloured square left of its text, laid out as the label
// items of the picker are: square at ContentLocation − (10, 0), text at +10.
class SwatchItem : public BMenuItem {
public:
	SwatchItem(const char* label, rgb_color color) : BMenuItem(label, NULL), fColor(color) {}
	void DrawContent() override
	{
		BPoint at = ContentLocation();
		// The high colour belongs to the menu, not to the item. It is kept here and put back after
		// the swatch is filled, otherwise the label would come out in the swatch's colour.
		rgb_color text = Menu()->HighColor();
		Menu()->SetHighColor(fColor);
		Menu()->FillRect(BRect(at.x - 10, at.y, at.x + 5, at.y + 15));
		Menu()->SetHighColor(text);
		float w, h;
		GetContentSize(&w, &h);
		// DrawString takes the baseline, not the top of the text, so the point lies 3 above the
		// bottom of the content and leaves room for descenders.
		Menu()->DrawString(Label(), BPoint(at.x + 10, at.y + h - 3));
	}

private:
	rgb_color fColor;
};

// Separators take up indexes too: "no label" is 0, "Essential" 2, "Hot" 3 and "settings…" 5. Four
// of the six items are CountedItems, so deleting the menu raises the counter by 4. The name given
// here is also what the tests look the window up by. The caller owns the menu.
BPopUpMenu* make_menu()
{
	BPopUpMenu* menu = new BPopUpMenu("templates");
	menu->AddItem(new CountedItem("no label"));
	menu->AddSeparatorItem();
	menu->AddItem(new CountedItem("Essential"));
	menu->AddItem(new CountedItem("Hot"));
	menu->AddSeparatorItem();
	menu->AddItem(new CountedItem("settings…"));
	return menu;
}

// Runs Go on its own thread, as the application's thread would.
class Opener {
public:
	Opener(BPopUpMenu* menu, BPoint where, bool delivers = false)
	{
		// The thread uses this object's fields, so the object must stay in place until the join.
		// fResult is stored before fDone, so a reader that sees fDone set knows Go has returned
		// and its result is in. The final false asks for the blocking form of Go.
		fThread = std::thread([=, this] { fResult = menu->Go(where, delivers, true, false); fDone = true; });
	}
	~Opener()
	{
		// After Result the thread is already joined. A failed ASSERT leaves the test without that
		// call, and destroying a joinable std::thread would terminate the program. The join still
		// waits for Go to return, so a menu left open holds the test here.
		if (fThread.joinable())
			fThread.join();
	}
	BMenuItem* Result()
	{
		// Blocks until Go returns. Call it once per Opener, as joining a second time throws. The
		// item returned belongs to the menu, so use it before deleting the menu.
		fThread.join();
		return fResult;
	}
	// Tells without blocking whether Go has returned, for tests that must show the menu is still
	// open.
	bool Done() const { return fDone; }

private:
	std::thread fThread;
	BMenuItem* fResult = NULL;
	std::atomic<bool> fDone{false};
};

class PopUpMenuTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		test::use_offscreen();
		gItemsDeleted = 0;
	}
	// The screen frame of the open menu's window.
	BRect MenuFrame()
	{
		platform::DisplayWindow* w = find_window("templates");
		// ASSERT_NE cannot be used in a function that returns a value, so a missing window is
		// recorded as a failure and the caller carries on with a default rectangle.
		EXPECT_NE(w, nullptr) << "the menu window never showed";
		return w != NULL ? w->frame : BRect();
	}
	// Item frames are relative to the menu, and clicks are in screen coordinates, so the window's
	// corner is added. An item at (0, 20, 99, 39) in a menu at (300, 200) gives (349.5, 229.5).
	BPoint ItemCenter(BMenu* menu, BRect menuFrame, int32 index)
	{
		BRect item = menu->ItemAt(index)->Frame();
		return menuFrame.LeftTop() + BPoint((item.left + item.right) / 2, (item.top + item.bottom) / 2);
	}
	test::Watchdog watchdog{30, "PopUpMenuTest"};
};

}  // namespace

TEST_F(PopUpMenuTest, GoOpensAtThePointAndReturnsTheClickedItem)
{
	BPopUpMenu* menu = make_menu();
	Opener opener(menu, BPoint(300, 200));
	BRect frame = MenuFrame();
	EXPECT_EQ(frame.LeftTop(), BPoint(300, 200));
	// Index 3 is "Hot", since the separator at 1 counts.
	ASSERT_EQ(click(ItemCenter(menu, frame, 3)), B_OK);
	BMenuItem* chosen = opener.Result();
	ASSERT_NE(chosen, nullptr);
	EXPECT_STREQ(chosen->Label(), "Hot");
	EXPECT_TRUE(wait_window_closed("templates"));
	EXPECT_TRUE(chosen->IsMarked()) << "a radio-mode pop-up marks the chosen item";
	// The chosen item dies with the menu, so its label and mark are checked before this line.
	delete menu;
	EXPECT_EQ(gItemsDeleted, 4) << "deleting the menu deletes its items";
}

TEST_F(PopUpMenuTest, ClickOutsideOrEscapeDismisses)
{
	BPopUpMenu* menu = make_menu();
	{
		Opener opener(menu, BPoint(300, 200));
		BRect frame = MenuFrame();
		// A point 40 beyond the bottom right corner is outside the menu but still on the screen.
		ASSERT_EQ(click(frame.RightBottom() + BPoint(40, 40)), B_OK);
		EXPECT_EQ(opener.Result(), nullptr);
	}
	// The same menu is opened again below. Waiting for the first window to go keeps the next
	// lookup from finding it instead of the new one.
	EXPECT_TRUE(wait_window_closed("templates"));
	{
		Opener opener(menu, BPoint(300, 200));
		// Called for its wait and check alone: the key must not be sent before the menu is there
		// to take it.
		MenuFrame();
		ASSERT_EQ(press_key("Escape"), B_OK);
		EXPECT_EQ(opener.Result(), nullptr);
	}
	// Neither dismissal chose anything, so radio mode has marked nothing.
	EXPECT_EQ(menu->FindMarked(), nullptr);
	delete menu;
}

TEST_F(PopUpMenuTest, ArrowKeysSkipSeparatorsAndEnterChooses)
{
	BPopUpMenu* menu = make_menu();
	Opener opener(menu, BPoint(100, 100));
	MenuFrame();
	// Down: "no label"; Down: over the separator to "Essential"; Up: "no
	// label"; Up wraps past the top to "settings…"; Down wraps to "no
	// label"; Down: "Essential"; Down: "Hot".
	for (const char* key : {"Down", "Down", "Up", "Up", "Down", "Down", "Down"})
		ASSERT_EQ(press_key(key), B_OK);
	// By index the presses visit 0, 2, 0, 5, 0, 2 and 3. The separators at 1 and 4 never hold the
	// selection, so Enter takes "Hot".
	ASSERT_EQ(press_key("Enter"), B_OK);
	BMenuItem* chosen = opener.Result();
	ASSERT_NE(chosen, nullptr);
	EXPECT_STREQ(chosen->Label(), "Hot");
	delete menu;
}

TEST_F(PopUpMenuTest, ReleaseOfTheOpeningClickChoosesNothing)
{
	BPopUpMenu* menu = make_menu();
	// The button that opened the menu is still held over where the first
	// item will be; letting go there must not pick it.
	ASSERT_EQ(set_pointer(BPoint(205, 208), 1), B_OK);
	// The button went down before Go starts, at (5, 8) inside the menu that opens here. The menu
	// therefore gets a release without having seen the press.
	Opener opener(menu, BPoint(200, 200));
	BRect frame = MenuFrame();
	platform::DisplayWindow* window = find_window("templates");
	ASSERT_NE(window, nullptr);
	std::vector<uint32> before;
	int32 width, height;
	// This picture is taken before the release and the move, as the baseline that the highlight of
	// "Hot" is later compared with.
	ASSERT_TRUE(copy_pixels(window, &before, &width, &height));
	ASSERT_EQ(mouse_up(BPoint(205, 208)), B_OK);
	// Input is handled in order: once the menu shows the pointer over
	// another item, the release before it has been handled.
	ASSERT_EQ(mouse_move(ItemCenter(menu, frame, 3)), B_OK);
	BRect hot = menu->ItemAt(3)->Frame();
	// Looks for one differing pixel in the row of "Hot". Item frames index the window's pixels
	// directly because the menu starts at the window's corner. A failed copy or a changed size
	// counts as no change, which also keeps the two buffers the same length for the comparison.
	auto hotChanged = [&] {
		std::vector<uint32> now;
		if (!copy_pixels(window, &now, &width, &height) || now.size() != before.size())
			return false;
		for (int32 y = (int32)hot.top; y <= (int32)hot.bottom && y < height; y++)
			for (int32 x = (int32)hot.left; x <= (int32)hot.right && x < width; x++)
				if (now[y * width + x] != before[y * width + x])
					return true;
		return false;
	};
	// Waiting for either outcome means a menu that closed on the release ends the wait at once;
	// the next check then tells the two cases apart.
	ASSERT_TRUE(test::wait_for([&] { return opener.Done() || hotChanged(); }))
		<< "the menu never showed the pointer over \"Hot\" after the release";
	EXPECT_FALSE(opener.Done()) << "the menu closed on the release of the opening click";
	// A full click afterwards shows that ignoring the first release did not leave the menu deaf to
	// later ones.
	ASSERT_EQ(click(ItemCenter(menu, frame, 0)), B_OK);
	BMenuItem* chosen = opener.Result();
	ASSERT_NE(chosen, nullptr);
	EXPECT_STREQ(chosen->Label(), "no label");
	delete menu;
}

TEST_F(PopUpMenuTest, PlacementKeepsTheMenuOnScreen)
{
	// Edges are inclusive, so this is a screen of 1280 by 1024 pixels.
	const BRect screen(0, 0, 1279, 1023);
	struct Case {
		BPoint where;
		BPoint expected;
	} cases[] = {
		{{300, 200}, {300, 200}},
		{{1270, 200}, {1179, 200}},	   // right edge: moved left
		{{300, 1020}, {300, 923}},	   // bottom edge: moved up
		{{1279, 1023}, {1179, 923}},   // the corner
		{{-50, -20}, {0, 0}},		   // off the top-left
	};
	for (const Case& c : cases) {
		// The size is a BRect width, right minus left. Opening at x = 1270 would put the right
		// edge at 1370, so the left moves to 1279 − 100 = 1179. A negative start is raised to 0.
		BRect r = platform::MenuTracker::Placement(c.where, 100, 100, screen);
		EXPECT_EQ(r.LeftTop(), c.expected) << c.where.x << "," << c.where.y;
		EXPECT_TRUE(screen.Contains(r));
	}

	BPopUpMenu* menu = make_menu();
	Opener opener(menu, BPoint(1275, 1020));
	BRect frame = MenuFrame();
	EXPECT_TRUE(screen.Contains(frame));
	// The real menu's size depends on its labels, so the test checks the edges it is pushed
	// against rather than its top left corner.
	EXPECT_EQ(frame.right, 1279);
	EXPECT_EQ(frame.bottom, 1023);
	ASSERT_EQ(press_key("Escape"), B_OK);
	EXPECT_EQ(opener.Result(), nullptr);
	delete menu;
}

// A window whose handler opens a pop-up and waits in Go, as a settings
// window would; the window must come back to life afterwards.
class OpeningWindow : public test::RecordingWindow {
public:
	OpeningWindow() : RecordingWindow(BRect(50, 50, 249, 149), "Opener") {}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == 'open') {
			BPopUpMenu* menu = make_menu();
			// Go blocks this window's own thread, so the window handles no further messages until
			// the menu closes.
			BMenuItem* item = menu->Go(BPoint(500, 500), false, true);
			BMessage result('rslt');
			// AddString copies the text. The label belongs to the item, which the delete below
			// destroys, so it has to be taken first.
			result.AddString("label", item != NULL ? item->Label() : "(none)");
			delete menu;
			// The result is posted to this window rather than stored, so its arrival also proves
			// that the window handles messages again after Go.
			PostMessage(&result);
			return;
		}
		RecordingWindow::MessageReceived(message);
	}
};

TEST_F(PopUpMenuTest, GoFromAWindowThreadBlocksOnlyThatWindow)
{
	OpeningWindow* window = new OpeningWindow();
	window->Show();
	ASSERT_EQ(window->PostMessage('open'), B_OK);
	BRect frame = MenuFrame();
	// The menu belongs to the window's thread and the test has no pointer to it, so it clicks at a
	// fixed offset that falls in the first item.
	ASSERT_EQ(click(frame.LeftTop() + BPoint(30, 12)), B_OK);
	BMessage result;
	ASSERT_TRUE(window->WaitFor('rslt', 5000000, &result));
	EXPECT_STREQ(result.FindString("label"), "no label");
	test::quit(window);
}

TEST_F(PopUpMenuTest, DeliversMessageAndAsynchronousGo)
{
	test::RecordingWindow* target = new test::RecordingWindow(BRect(50, 50, 149, 99), "Target");
	target->Show();
	BPopUpMenu* menu = new BPopUpMenu("templates");
	menu->AddItem(new CountedItem("one", new BMessage('one ')));
	menu->AddItem(new CountedItem("two", new BMessage('two ')));
	// The target is set once both items are in the menu, so that it reaches both.
	menu->SetTargetForItems(target);
	{
		Opener opener(menu, BPoint(400, 400), true);
		BRect frame = MenuFrame();
		ASSERT_EQ(click(ItemCenter(menu, frame, 1)), B_OK);
		ASSERT_NE(opener.Result(), nullptr);
		BMessage got;
		ASSERT_TRUE(target->WaitFor('two ', 3000000, &got));
		// Starts at −1 so that a message without an index cannot pass for one. The delivered
		// message carries the item's position, which was not in the message given to the item.
		int32 index = -1;
		EXPECT_EQ(got.FindInt32("index", &index), B_OK);
		EXPECT_EQ(index, 1);
	}
	// Asynchronous: Go returns at once, the message still arrives, and the
	// menu deletes itself with its items when it closes.
	menu->SetAsyncAutoDestruct(true);
	// Nothing has been chosen when an asynchronous Go returns, hence NULL. From here the menu may
	// delete itself, so the test neither uses the pointer again nor deletes it.
	EXPECT_EQ(menu->Go(BPoint(400, 400), true, true, true), nullptr);
	BRect frame = MenuFrame();
	ASSERT_EQ(click(frame.LeftTop() + BPoint(30, 12)), B_OK);
	EXPECT_TRUE(target->WaitFor('one '));
	EXPECT_TRUE(wait_window_closed("templates"));
	// The items may be deleted slightly after the window closes. The wait's own result is ignored,
	// as the next line reports the actual count.
	test::wait_for([] { return gItemsDeleted >= 2; });
	EXPECT_EQ(gItemsDeleted, 2);
	test::quit(target);
}

TEST_F(PopUpMenuTest, ItemsDrawThroughDrawContentAtTheContentLocation)
{
	BPopUpMenu* menu = new BPopUpMenu("templates");
	menu->AddItem(new BMenuItem("no label", NULL));
	menu->AddItem(new SquareItem("Hot"));
	Opener opener(menu, BPoint(100, 100));
	platform::DisplayWindow* w = find_window("templates");
	ASSERT_NE(w, nullptr);
	BRect item = menu->ItemAt(1)->Frame();
	BPoint at = menu->ItemAt(1)->ContentLocation();
	EXPECT_EQ(at, BPoint(item.left + BMenuItem::kLeftMargin, item.top + BMenuItem::kTopPadding));
	EXPECT_GE(at.x - 10, item.left) << "an icon at ContentLocation − 10 starts inside the item";
	EXPECT_LE(at.y + 15, item.bottom) << "a 16-pixel icon fits the item's height";
	// Two opposite corners of the red square are read, which shows that it was drawn at full size
	// and not cut off by the item's row.
	EXPECT_EQ(pixel_at(w, (int32)at.x - 10, (int32)at.y), make_color(255, 0, 0));
	EXPECT_EQ(pixel_at(w, (int32)at.x + 5, (int32)at.y + 15), make_color(255, 0, 0));
	// The second item starts where the first ends.
	EXPECT_EQ(menu->ItemAt(0)->Frame().bottom + 1, item.top);
	std::string dir = std::string(HUEMARK_BINARY_DIR) + "/test-screenshots";
	// The result is ignored because the directory may already exist; if it could not be made,
	// save_png reports the failure. The picture is saved before Escape closes the window.
	mkdir(dir.c_str(), 0755);
	EXPECT_EQ(save_png(w, (dir + "/platform-popup-items.png").c_str()), B_OK);
	ASSERT_EQ(press_key("Escape"), B_OK);
	EXPECT_EQ(opener.Result(), nullptr);
	delete menu;
}

TEST(MenuTest, OwnershipAndLookups)
{
	// This test does not use the fixture, so it clears the counter itself.
	gItemsDeleted = 0;
	BMenu* menu = new BMenu("menu");
	CountedItem* a = new CountedItem("a", new BMessage('aaaa'));
	CountedItem* b = new CountedItem("b", new BMessage('bbbb'));
	CountedItem* c = new CountedItem(NULL);
	EXPECT_TRUE(menu->AddItem(a));
	EXPECT_TRUE(menu->AddItem(c));
	// Inserting at 1 pushes c to index 2, so the order becomes a, b, c.
	EXPECT_TRUE(menu->AddItem(b, 1));
	EXPECT_FALSE(menu->AddItem(a)) << "an item can be in one menu only";
	CountedItem* refused = new CountedItem("x");
	EXPECT_FALSE(menu->AddItem(refused, 9)) << "bad index";
	// A refused item stays with the caller. Its deletion raises the counter, which is why the
	// counter is cleared again before the menu's own items are counted.
	delete refused;
	gItemsDeleted = 0;
	EXPECT_EQ(menu->CountItems(), 3);
	EXPECT_EQ(menu->ItemAt(1), b);
	EXPECT_EQ(menu->IndexOf(c), 2);
	EXPECT_EQ(menu->FindItem("b"), b);
	// The cast picks the lookup by message code instead of the one by label.
	EXPECT_EQ(menu->FindItem((uint32)'aaaa'), a);
	EXPECT_EQ(menu->FindItem("missing"), nullptr);
	EXPECT_EQ(c->Label(), nullptr) << "a NULL label stays NULL";
	EXPECT_EQ(c->Menu(), menu);

	menu->SetRadioMode(true);
	a->SetMarked(true);
	b->SetMarked(true);
	EXPECT_FALSE(a->IsMarked()) << "radio mode keeps one mark";
	EXPECT_EQ(menu->FindMarked(), b);

	EXPECT_TRUE(menu->RemoveItem(b));
	EXPECT_EQ(b->Menu(), nullptr);
	EXPECT_EQ(gItemsDeleted, 0) << "RemoveItem gives the item back, undeleted";
	// Only a and c are still in the menu, so the count is 2; b was taken out and is deleted by the
	// test.
	delete menu;
	EXPECT_EQ(gItemsDeleted, 2);
	delete b;
}

TEST_F(PopUpMenuTest, LabelsOfEveryItemAreDrawnInsideTheirRows)
{
	BPopUpMenu* menu = new BPopUpMenu("templates");
	menu->AddItem(new BMenuItem("no label", NULL));
	menu->AddSeparatorItem();
	const struct {
		const char* name;
		rgb_color color;
	} slots[] = {
		{"Essential", {255, 163, 0, 255}}, {"Hot", {255, 0, 0, 255}},
		{"Cool", {193, 122, 255, 255}}, {"Personal", {64, 162, 255, 255}},
		{"Later", {49, 61, 225, 255}}, {"In Progress", {0, 167, 0, 255}},
		{"Done", {0, 0, 0, 255}},
	};
	for (const auto& slot : slots)
		menu->AddItem(new SwatchItem(slot.name, slot.color));
	menu->AddSeparatorItem();
	menu->AddItem(new BMenuItem("settings…", NULL));
	Opener opener(menu, BPoint(200, 150));
	platform::DisplayWindow* w = find_window("templates");
	ASSERT_NE(w, nullptr);
	for (int32 i = 0; i < menu->CountItems(); i++) {
		BMenuItem* item = menu->ItemAt(i);
		// Separators have no text to look for.
		if (item->Label() == NULL || item->Label()[0] == '\0')
			continue;
		SCOPED_TRACE(item->Label());
		BRect f = item->Frame();
		int dark = 0;
		for (int32 y = (int32)f.top; y <= (int32)f.bottom; y++)
			for (int32 x = (int32)f.left + 20; x <= (int32)f.right; x++) {
				rgb_color c = pixel_at(w, x, y);
				// Dark means all three channels below 80. The coloured swatches each have a
				// channel well above that, except the black one of "Done".
				if (c.red < 80 && c.green < 80 && c.blue < 80)
					dark++;
			}
		EXPECT_GT(dark, 8) << "no text drawn in the item's row";
		// Allows at least 4 pixels for each byte of the label: "Essential" needs 36 beyond the
		// text's start. The ellipsis in "settings…" is three bytes, so that label counts as 11.
		EXPECT_LE(f.left + BMenuItem::kLeftMargin + 10 + (float)strlen(item->Label()) * 4, f.right)
			<< "the row leaves room for the text drawn 10 right of the content";
	}
	std::string dir = std::string(HUEMARK_BINARY_DIR) + "/test-screenshots";
	mkdir(dir.c_str(), 0755);
	EXPECT_EQ(save_png(w, (dir + "/platform-popup.png").c_str()), B_OK);
	ASSERT_EQ(press_key("Escape"), B_OK);
	EXPECT_EQ(opener.Result(), nullptr);
	delete menu;
}

// List views: item geometry and selection bookkeeping, the keys, the
// pointer and the wheel in a window on the offscreen display, the scroll
// bar kept in step, and drawing only the rows that show.
#include <gtest/gtest.h>

#include <DisplayTesting.h>
#include <ListItem.h>
#include <ListView.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <StylePainter.h>

#include <memory>

#include "ControlsSupport.h"

using namespace platform::testing;
using platform::StylePainter;

namespace {

constexpr uint32 kSelected = 'sel_';
constexpr uint32 kInvoked = 'inv_';

// An item of a fixed height that counts how often it was drawn.
class CountingItem : public BListItem {
public:
	CountingItem(float height, int* draws) : fFixed(height), fDraws(draws) {}
	void Update(BView*, const BFont*) override { SetHeight(fFixed); }
	void DrawItem(BView*, BRect, bool) override { (*fDraws)++; }

private:
	float fFixed;
	int* fDraws;
};

struct Items {
	std::vector<std::unique_ptr<BListItem>> owned;
	BListItem* Add(BListItem* item)
	{
		owned.emplace_back(item);
		return item;
	}
};

}  // namespace

TEST(ListViewGeometry, TopsFramesAndHitsFollowTheHeights)
{
	int draws = 0;
	Items items;
	BListView list(BRect(0, 0, 199, 99), "list");
	for (float h : {10.0f, 20.0f, 5.0f, 30.0f})
		ASSERT_TRUE(list.AddItem(items.Add(new CountingItem(h, &draws))));
	EXPECT_EQ(list.ContentHeight(), 65);
	struct Case {
		float y;
		int32 index;
	};
	for (Case c : {Case{0, 0}, {9.5f, 0}, {10, 1}, {29, 1}, {30, 2}, {35, 3}, {64, 3}, {65, -1},
			 {-1, -1}})
		EXPECT_EQ(list.IndexOf(BPoint(5, c.y)), c.index) << "y " << c.y;
	EXPECT_EQ(list.ItemFrame(3), BRect(0, 35, 199, 64));
	EXPECT_FALSE(list.ItemFrame(4).IsValid());

	// Inserting in front moves the frames and the selection with the items.
	list.Select(2);
	BListItem* third = list.ItemAt(2);
	ASSERT_TRUE(list.AddItem(items.Add(new CountingItem(7, &draws)), 0));
	EXPECT_EQ(list.CurrentSelection(), 3);
	EXPECT_EQ(list.ItemAt(3), third);
	EXPECT_TRUE(third->IsSelected());
	EXPECT_EQ(list.ItemFrame(3), BRect(0, 37, 199, 41));
	EXPECT_FALSE(list.AddItem(items.Add(new CountingItem(7, &draws)), 9)) << "past the end";

	// Removing the selected item leaves no selection; others keep theirs.
	EXPECT_EQ(list.RemoveItem(3), third);
	EXPECT_FALSE(third->IsSelected());
	EXPECT_EQ(list.CurrentSelection(), -1);
	list.Select(3);
	list.RemoveItem((int32)0);
	EXPECT_EQ(list.CurrentSelection(), 2);
	EXPECT_EQ(list.RemoveItem(17), nullptr);
	list.MakeEmpty();
	EXPECT_EQ(list.CountItems(), 0);
	EXPECT_EQ(list.CurrentSelection(), -1);
	EXPECT_EQ(list.IndexOf(BPoint(5, 0)), -1);
}

namespace {

class ListWindowTest : public ::testing::Test {
protected:
	// 200 rows of 16 pixels in a list 160 pixels high (10 rows a page).
	void SetUp() override
	{
		test::use_offscreen();
		window = new test::RecordingWindow(BRect(100, 100, 419, 379), "Lists");
		list = new BListView(BRect(10, 10, 289, 169), "list");
		scroll = new BScrollView("scroll", list, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, false, true);
		for (int i = 0; i < kRows; i++)
			list->AddItem(items.Add(new CountingItem(16, &draws)));
		list->SetSelectionMessage(new BMessage(kSelected));
		list->SetInvocationMessage(new BMessage(kInvoked));
		window->AddChild(scroll);
		list->MakeFocus(true);
		window->Show();
		test::drain(window);
	}
	void TearDown() override { test::quit(window); }

	int32 Selection()
	{
		test::drain(window);
		window->Lock();
		int32 index = list->CurrentSelection();
		window->Unlock();
		return index;
	}
	float Top()
	{
		test::drain(window);
		window->Lock();
		float top = list->Bounds().top;
		EXPECT_EQ(top, scroll->ScrollBar(B_VERTICAL)->Value()) << "the bar shows the position";
		window->Unlock();
		return top;
	}
	BPoint OnList(BPoint p) { return test::screen_point(window, list, p); }

	static constexpr int kRows = 200;
	int draws = 0;
	Items items;
	test::RecordingWindow* window = NULL;
	BListView* list = NULL;
	BScrollView* scroll = NULL;
	test::Watchdog watchdog{30, "ListWindowTest"};
};

}  // namespace

TEST_F(ListWindowTest, ScrollBarGetsRangeProportionAndSteps)
{
	window->Lock();
	BScrollBar* bar = scroll->ScrollBar(B_VERTICAL);
	float min, max, small, large;
	bar->GetRange(&min, &max);
	bar->GetSteps(&small, &large);
	EXPECT_EQ(min, 0);
	EXPECT_EQ(max, kRows * 16 - 160);
	EXPECT_FLOAT_EQ(bar->Proportion(), 160.0f / (kRows * 16));
	EXPECT_EQ(small, 16);
	EXPECT_EQ(large, 144);
	// Fewer items than fit: nothing to scroll.
	for (int i = kRows - 1; i >= 5; i--)
		list->RemoveItem(i);
	bar->GetRange(&min, &max);
	EXPECT_EQ(max, 0);
	window->Unlock();
}

TEST_F(ListWindowTest, KeysMoveTheSelectionAndKeepItInView)
{
	struct Step {
		const char* key;
		int32 selection;
		float top;  // scroll position after the key
	};
	const Step steps[] = {
		{"Down", 0, 0},
		{"Down", 1, 0},
		{"End", kRows - 1, kRows * 16 - 160},
		{"Up", kRows - 2, kRows * 16 - 160},
		{"PageUp", kRows - 11, (kRows - 11) * 16},
		{"PageUp", kRows - 20, (kRows - 20) * 16},
		{"PageDown", kRows - 11, (kRows - 20) * 16},
		{"Home", 0, 0},
		{"Up", 0, 0},
	};
	for (const Step& s : steps) {
		ASSERT_EQ(press_key(s.key), B_OK);
		EXPECT_EQ(Selection(), s.selection) << s.key;
		EXPECT_EQ(Top(), s.top) << s.key;
	}
	EXPECT_EQ(window->Count(kInvoked), 0);
	ASSERT_EQ(press_key("Enter"), B_OK);
	BMessage invoked;
	ASSERT_TRUE(window->WaitFor(kInvoked, 3000000, &invoked));
	EXPECT_EQ(invoked.GetInt32("index", -2), 0);
	EXPECT_EQ(window->Count(kSelected), 8) << "each change of selection is reported, once";
}

TEST_F(ListWindowTest, ClickSelectsDoubleClickInvokesWheelScrolls)
{
	ASSERT_EQ(click(OnList(BPoint(50, 16 * 3 + 8))), B_OK);
	EXPECT_EQ(Selection(), 3);
	BMessage selected;
	ASSERT_TRUE(window->WaitFor(kSelected, 3000000, &selected));
	EXPECT_EQ(selected.GetInt32("index", -2), 3);
	EXPECT_EQ(window->Count(kInvoked), 0) << "one click does not invoke";

	// A double click on another row first selects it, then invokes it.
	ASSERT_EQ(click(OnList(BPoint(50, 16 * 5 + 8))), B_OK);
	ASSERT_EQ(click(OnList(BPoint(50, 16 * 5 + 8))), B_OK);
	BMessage invoked;
	ASSERT_TRUE(window->WaitFor(kInvoked, 3000000, &invoked));
	EXPECT_EQ(invoked.GetInt32("index", -2), 5);

	// The wheel scrolls three rows a notch; a click then hits what shows.
	ASSERT_EQ(wheel(OnList(BPoint(50, 50)), 2), B_OK);
	EXPECT_EQ(Top(), 6 * 16);
	// (Far enough from the last click to count as a single one.)
	ASSERT_EQ(click(OnList(BPoint(50, 6 * 16 + 8))), B_OK);
	EXPECT_EQ(Selection(), 6);
}

TEST_F(ListWindowTest, SelectedRowIsDrawnInTheSelectionColour)
{
	window->Lock();
	list->Select(2);
	BRect frame = list->ConvertToWindow(list->ItemFrame(2));
	BRect other = list->ConvertToWindow(list->ItemFrame(4));
	window->Unlock();
	test::drain(window);
	rgb_color s = StylePainter::kSelection, f = StylePainter::kFieldBackground;
	EXPECT_EQ(test::pixel(window, (int32)frame.left + 20, (int32)frame.top + 8),
		(uint32)(s.red << 16 | s.green << 8 | s.blue));
	EXPECT_EQ(test::pixel(window, (int32)other.left + 20, (int32)other.top + 8),
		(uint32)(f.red << 16 | f.green << 8 | f.blue));
}

TEST(ListViewLarge, OnlyVisibleRowsAreDrawn)
{
	test::use_offscreen();
	test::Watchdog watchdog{60, "ListViewLarge"};
	int draws = 0;
	Items items;
	auto* window = new test::RecordingWindow(BRect(100, 100, 419, 379), "Large list");
	auto* list = new BListView(BRect(10, 10, 289, 169), "list");
	auto* scroll = new BScrollView("scroll", list, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, false, true);
	std::vector<BListItem*> batch;
	for (int i = 0; i < 100000; i++)
		batch.push_back(items.Add(new CountingItem(16, &draws)));
	ASSERT_TRUE(list->AddList(batch));
	window->AddChild(scroll);
	list->MakeFocus(true);
	window->Show();
	test::drain(window);
	EXPECT_GT(draws, 0);
	EXPECT_LE(draws, 22) << "a screen of ten rows, drawn once or twice, never the whole list";

	draws = 0;
	ASSERT_EQ(press_key("End"), B_OK);
	test::drain(window);
	window->Lock();
	EXPECT_EQ(list->CurrentSelection(), 99999);
	EXPECT_EQ(list->Bounds().bottom, 100000 * 16 - 1);
	window->Unlock();
	EXPECT_GT(draws, 0);
	EXPECT_LE(draws, 22);
	test::quit(window);
}

TEST_F(ListWindowTest, ReplaceItemsKeepsTheScrollPositionWhereItCan)
{
	window->Lock();
	list->Select(150);
	list->ScrollToSelection();
	float before = list->Bounds().top;
	std::vector<BListItem*> same;
	for (int i = 0; i < kRows; i++)
		same.push_back(items.Add(new CountingItem(16, &draws)));
	ASSERT_TRUE(list->ReplaceItems(same));
	EXPECT_EQ(list->CurrentSelection(), -1) << "the selection goes with the old items";
	EXPECT_EQ(list->Bounds().top, before) << "the same content keeps its place";
	EXPECT_EQ(list->ItemAt(0), same[0]);

	// Fewer rows: the position comes back to the new end.
	std::vector<BListItem*> fewer(same.begin(), same.begin() + 20);
	ASSERT_TRUE(list->ReplaceItems(fewer));
	EXPECT_EQ(list->CountItems(), 20);
	EXPECT_EQ(list->Bounds().top, 20 * 16 - 160);
	EXPECT_EQ(scroll->ScrollBar(B_VERTICAL)->Value(), list->Bounds().top);
	EXPECT_FALSE(list->ReplaceItems({same[0], nullptr})) << "no null items";
	EXPECT_EQ(list->CountItems(), 20);
	window->Unlock();
}

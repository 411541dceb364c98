// Column lists: text cut to its column, column edges, rows drawn in
// columns with their swatch, and the header that stays on top while the
// rows scroll under it.
#include <gtest/gtest.h>

#include <ColumnListView.h>
#include <DisplayTesting.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <StylePainter.h>

#include <memory>
#include <string>

#include "ControlsSupport.h"

using platform::StylePainter;

namespace {

uint32 rgb(rgb_color c)
{
	return (uint32)c.red << 16 | (uint32)c.green << 8 | c.blue;
}

}  // namespace

TEST(ColumnListText, FitTextCutsWholeCodePointsWithAnEllipsis)
{
	BView view(BRect(0, 0, 99, 99), "v", 0, 0);
	const char* ellipsis = "\xE2\x80\xA6";
	float full = view.StringWidth("Quarterly report.ods");
	EXPECT_EQ(BColumnListView::FitText(&view, "Quarterly report.ods", full), "Quarterly report.ods");
	EXPECT_EQ(BColumnListView::FitText(&view, "", 50), "");
	EXPECT_EQ(BColumnListView::FitText(&view, "abc", 0), "");
	for (const char* text : {"Quarterly report.ods", "\xC3\xA9t\xC3\xA9 \xC3\xA0 Z\xC3\xBCrich.txt",
			 "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB"}) {
		float width = view.StringWidth(text) / 2;
		std::string cut = BColumnListView::FitText(&view, text, width);
		ASSERT_GE(cut.size(), 3u) << text;
		EXPECT_EQ(cut.substr(cut.size() - 3), ellipsis) << text;
		EXPECT_LE(view.StringWidth(cut.c_str()), width) << text;
		std::string kept = cut.substr(0, cut.size() - 3);
		EXPECT_EQ(std::string(text).compare(0, kept.size(), kept), 0) << "a prefix of " << text;
		// The prefix ends on a code point start: the next byte is no
		// continuation byte.
		unsigned char next = (unsigned char)text[kept.size()];
		EXPECT_NE(next & 0xC0, 0x80) << text;
		// One more code point would not have fitted.
		size_t more = kept.size() + 1;
		while (((unsigned char)text[more] & 0xC0) == 0x80)
			more++;
		std::string longer = std::string(text, more) + ellipsis;
		EXPECT_GT(view.StringWidth(longer.c_str()), width) << text;
	}
}

TEST(ColumnListGeometry, ColumnsFollowEachOtherAndTheLastFillsTheView)
{
	BColumnListView list(BRect(0, 0, 399, 99), "list");
	list.AddColumn(new BColumn("", 20, BColumn::kSwatch));
	list.AddColumn(new BColumn("Label", 80));
	list.AddColumn(new BColumn("Name", 100));
	float left, right;
	list.GetColumnEdges(0, &left, &right);
	EXPECT_EQ(left, 0);
	EXPECT_EQ(right, 19);
	list.GetColumnEdges(1, &left, &right);
	EXPECT_EQ(left, 20);
	EXPECT_EQ(right, 99);
	list.GetColumnEdges(2, &left, &right);
	EXPECT_EQ(left, 100);
	EXPECT_EQ(right, 399) << "the last column reaches the right edge";
	EXPECT_GT(list.HeaderHeight(), 10);
	BRow row;
	row.SetField(2, "x");
	EXPECT_STREQ(row.FieldAt(0), "");
	EXPECT_STREQ(row.FieldAt(2), "x");
	EXPECT_STREQ(row.FieldAt(7), "");
}

namespace {

class ColumnWindowTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		test::use_offscreen();
		window = new test::RecordingWindow(BRect(100, 100, 519, 379), "Columns");
		list = new BColumnListView(BRect(10, 10, 389, 209), "list");
		list->AddColumn(new BColumn("", 22, BColumn::kSwatch));
		list->AddColumn(new BColumn("Label", 80));
		list->AddColumn(new BColumn("Name", 120));
		list->AddColumn(new BColumn("Folder", 100));
		scroll = new BScrollView("scroll", list, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, false, true);
		for (int i = 0; i < 100; i++) {
			BRow* row = new BRow();
			row->SetColor(i % 2 == 0 ? make_color(255, 0, 0) : make_color(0, 0, 255));
			row->SetField(1, i % 2 == 0 ? "Hot" : "Cool");
			row->SetField(2, ("file-" + std::to_string(i)).c_str());
			row->SetField(3, "/srv/projects");
			rows.emplace_back(row);
			list->AddRow(row);
		}
		window->AddChild(scroll);
		window->Show();
		test::drain(window);
	}
	void TearDown() override { test::quit(window); }

	test::RecordingWindow* window = NULL;
	BColumnListView* list = NULL;
	BScrollView* scroll = NULL;
	std::vector<std::unique_ptr<BRow>> rows;
	test::Watchdog watchdog{30, "ColumnWindowTest"};
};

}  // namespace

TEST_F(ColumnWindowTest, RowsShowTheirSwatchUnderAHeaderThatStaysOnTop)
{
	window->Lock();
	float header = list->HeaderHeight();
	BRect first = list->ItemFrame(0);
	BRect second = list->ItemFrame(1);
	BPoint origin = list->ConvertToWindow(BPoint(0, 0));
	window->Unlock();
	EXPECT_EQ(first.top, header) << "rows start below the header";
	int32 x = (int32)origin.x, y = (int32)origin.y;
	int32 swatchX = x + 11;
	EXPECT_EQ(test::pixel(window, swatchX, y + (int32)first.top + (int32)first.Height() / 2), 0xFF0000u);
	EXPECT_EQ(test::pixel(window, swatchX, y + (int32)second.top + (int32)second.Height() / 2), 0x0000FFu);
	uint32 face = rgb(StylePainter::kFace);
	EXPECT_EQ(test::pixel(window, x + 60, y + (int32)header / 2 + 3), face) << "the header";

	// Scrolled by one row: the second row shows where the first did, and
	// the header is still there.
	window->Lock();
	scroll->ScrollBar(B_VERTICAL)->SetValue(second.top - first.top);
	window->Unlock();
	test::drain(window);
	EXPECT_EQ(test::pixel(window, swatchX, y + (int32)first.top + (int32)first.Height() / 2), 0x0000FFu);
	EXPECT_EQ(test::pixel(window, x + 60, y + (int32)header / 2 + 3), face);

	// A click on the first row under the header selects row 1 (row 0 is
	// under the header now), and a click on the header selects nothing new.
	ASSERT_EQ(platform::testing::click(test::screen_point(window, list,
		BPoint(150, second.top + second.Height() / 2))), B_OK);
	test::drain(window);
	window->Lock();
	EXPECT_EQ(list->CurrentSelection(), 1);
	float headerY = list->Bounds().top + 3;
	window->Unlock();
	ASSERT_EQ(platform::testing::click(test::screen_point(window, list, BPoint(250, headerY))), B_OK);
	test::drain(window);
	window->Lock();
	EXPECT_EQ(list->CurrentSelection(), 1) << "the header hides row 0 from the pointer";
	window->Unlock();
}

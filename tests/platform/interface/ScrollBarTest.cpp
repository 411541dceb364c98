// Scroll bars and scroll views: range, proportion and steps, arrows, track
// and thumb scrolling the target, the wheel, and the scroll view's frame.
#include <gtest/gtest.h>

#include <DisplayTesting.h>
#include <ScrollBar.h>
#include <ScrollView.h>

#include "ControlsSupport.h"

using namespace platform::testing;

TEST(ScrollBarValues, RangeProportionAndSteps)
{
	BScrollBar bar(BRect(0, 0, 13, 199), "bar", NULL, 0, 100, B_VERTICAL);
	bar.SetValue(150);
	EXPECT_EQ(bar.Value(), 100) << "values clamp to the range";
	bar.SetRange(0, 40);
	EXPECT_EQ(bar.Value(), 40) << "a smaller range pulls the value in";
	float min = -1, max = -1;
	bar.SetRange(10, 5);
	bar.GetRange(&min, &max);
	EXPECT_EQ(min, 10);
	EXPECT_EQ(max, 10) << "max below min is taken as min";
	for (auto [in, out] : {std::pair{0.25f, 0.25f}, {-1.0f, 0.0f}, {3.0f, 1.0f}}) {
		bar.SetProportion(in);
		EXPECT_EQ(bar.Proportion(), out);
	}
	bar.SetSteps(25, 420);
	float small = 0, large = 0;
	bar.GetSteps(&small, &large);
	EXPECT_EQ(small, 25);
	EXPECT_EQ(large, 420);

	// The thumb's share of the track follows the proportion.
	bar.SetRange(0, 300);
	bar.SetProportion(0.5f);
	float track = bar.TrackFrame().Height() + 1;
	EXPECT_NEAR(bar.ThumbFrame().Height() + 1, track / 2, 1);
	bar.SetValue(300);
	EXPECT_EQ(bar.ThumbFrame().bottom, bar.TrackFrame().bottom) << "at max the thumb ends the track";
}

namespace {

class ScrollTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		test::use_offscreen();
		window = new test::RecordingWindow(BRect(100, 100, 459, 579), "Volumes");
		list = new BView(BRect(0, 20, 345, 440), "genres", B_FOLLOW_LEFT, B_NAVIGABLE);
		scroll = new BScrollView("scroll-view", list, B_FOLLOW_ALL_SIDES, 0, false, true,
			B_FANCY_BORDER);
		window->AddChild(scroll);
		bar = scroll->ScrollBar(B_VERTICAL);
		bar->SetRange(0, 200);
		bar->SetProportion(0.5f);
		bar->SetSteps(25, 100);
		window->Show();
		test::drain(window);
	}
	void TearDown() override { test::quit(window); }
	float Scrolled()
	{
		test::drain(window);
		window->Lock();
		float top = list->Bounds().top;
		float value = bar->Value();
		window->Unlock();
		EXPECT_EQ(top, value) << "the target's scroll position follows the value";
		return value;
	}
	BPoint OnBar(BPoint p) { return test::screen_point(window, bar, p); }

	test::RecordingWindow* window = NULL;
	BView* list = NULL;
	BScrollView* scroll = NULL;
	BScrollBar* bar = NULL;
	test::Watchdog watchdog{30, "ScrollTest"};
};

}  // namespace

TEST_F(ScrollTest, FrameIsTheTargetsGrownByBorderAndBar)
{
	EXPECT_EQ(scroll->Frame(), BRect(-2, 18, 345 + 2 + B_V_SCROLL_BAR_WIDTH, 442));
	EXPECT_EQ(list->Frame().LeftTop(), BPoint(2, 2));
	EXPECT_EQ(list->Parent(), scroll);
	EXPECT_EQ(scroll->ScrollBar(B_HORIZONTAL), nullptr);
	BRect barFrame = bar->Frame();
	EXPECT_EQ(barFrame.Width() + 1, B_V_SCROLL_BAR_WIDTH);
	EXPECT_EQ(barFrame.left, list->Frame().right + 1) << "the bar sits right after the target";
	EXPECT_EQ(barFrame.right, scroll->Bounds().right - 2) << "inside the border";
	EXPECT_LE(scroll->Frame().right, window->Bounds().right + 2);
}

TEST_F(ScrollTest, ArrowsTrackThumbAndWheelScrollTheTarget)
{
	BRect inc = bar->IncrementArrowFrame(), dec = bar->DecrementArrowFrame();
	ASSERT_EQ(click(OnBar(BPoint(6, inc.top + 5))), B_OK);
	EXPECT_EQ(Scrolled(), 25) << "the down arrow steps by the small step";
	ASSERT_EQ(click(OnBar(BPoint(6, dec.top + 5))), B_OK);
	EXPECT_EQ(Scrolled(), 0);

	// A click in the track below the thumb pages by the large step.
	ASSERT_EQ(click(OnBar(BPoint(6, inc.top - 5))), B_OK);
	EXPECT_EQ(Scrolled(), 100);

	// Dragging the thumb to the bottom of the track reaches the maximum.
	window->Lock();
	BRect thumb = bar->ThumbFrame();
	window->Unlock();
	ASSERT_EQ(mouse_down(OnBar(BPoint(6, thumb.top + 3))), B_OK);
	ASSERT_EQ(mouse_move(OnBar(BPoint(6, inc.top + 300))), B_OK);
	ASSERT_EQ(mouse_up(OnBar(BPoint(6, inc.top + 300))), B_OK);
	EXPECT_EQ(Scrolled(), 200);

	// Wheel turns over the target go through the scroll view to the bar:
	// three small steps a notch.
	ASSERT_EQ(wheel(test::screen_point(window, list, BPoint(100, 250)), -1), B_OK);
	EXPECT_EQ(Scrolled(), 125);
}

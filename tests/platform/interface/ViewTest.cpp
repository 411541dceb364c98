// Views in an offscreen window: stacking and clipping, view colours,
// resizing modes, coordinate conversion and redrawing on Invalidate.
#include <gtest/gtest.h>

#include <View.h>
#include <Window.h>

#include "OffscreenSupport.h"

namespace {

constexpr uint32 kRed = 0xff0000, kBlue = 0x0000ff, kGreen = 0x00ff00;

// A view that fills its bounds with its high colour when drawn, and counts.
class Solid : public BView {
public:
	Solid(BRect frame, rgb_color color, uint32 mode = B_FOLLOW_LEFT | B_FOLLOW_TOP)
		: BView(frame, "solid", mode, B_WILL_DRAW)
	{
		SetViewColor(B_TRANSPARENT_COLOR);
		SetHighColor(color);
	}
	void Draw(BRect) override
	{
		draws++;
		FillRect(Bounds());
	}
	int draws = 0;
};

class ViewTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		test::use_offscreen();
		window = new BWindow(BRect(100, 100, 199, 179), "Views", B_TITLED_WINDOW, 0);
	}
	void TearDown() override
	{
		if (window != NULL)
			test::quit(window);
	}
	void Show()
	{
		window->Show();
		test::drain(window);
	}
	BWindow* window = NULL;
	test::Watchdog watchdog{30, "ViewTest"};
};

}  // namespace

TEST_F(ViewTest, ChildrenDrawOverParentsAndAreClippedToThem)
{
	Solid* parent = new Solid(BRect(10, 10, 49, 49), make_color(255, 0, 0));
	Solid* child = new Solid(BRect(20, 20, 79, 29), make_color(0, 0, 255));
	parent->AddChild(child);
	window->AddChild(parent);
	Show();
	EXPECT_EQ(test::pixel(window, 15, 15), kRed);
	EXPECT_EQ(test::pixel(window, 35, 35), kBlue) << "child at parent (20,20) is window (30,30)";
	EXPECT_EQ(test::pixel(window, 49, 35), kBlue) << "last column of the parent";
	EXPECT_NE(test::pixel(window, 50, 35), kBlue) << "the child must not spill past its parent";
	EXPECT_NE(test::pixel(window, 60, 35), kBlue);
}

TEST_F(ViewTest, ViewColourFillsBehindDrawAndTransparentLeavesParent)
{
	BView* parent = new BView(BRect(0, 0, 99, 79), "parent", B_FOLLOW_ALL_SIDES, 0);
	parent->SetViewColor(0, 255, 0);
	BView* opaque = new BView(BRect(0, 0, 9, 9), "opaque", B_FOLLOW_NONE, 0);
	opaque->SetViewColor(0, 0, 255, 0);  // alpha 0 is still a colour
	BView* clear = new BView(BRect(20, 0, 29, 9), "clear", B_FOLLOW_NONE, 0);
	clear->SetViewColor(B_TRANSPARENT_COLOR);
	parent->AddChild(opaque);
	parent->AddChild(clear);
	window->AddChild(parent);
	Show();
	EXPECT_EQ(test::pixel(window, 5, 5), kBlue);
	EXPECT_EQ(test::pixel(window, 25, 5), kGreen);
	EXPECT_EQ(test::pixel(window, 50, 50), kGreen);
}

TEST_F(ViewTest, DrawStringStaysInsideItsView)
{
	class Text : public BView {
	public:
		Text() : BView(BRect(10, 10, 39, 29), "text", B_FOLLOW_NONE, B_WILL_DRAW) {}
		void Draw(BRect) override { DrawString("WWWWWWWWWWWW", BPoint(2, 15)); }
	};
	window->AddChild(new Text());
	Show();
	int32 inside = 0, outside = 0;
	for (int32 y = 0; y < 80; y++)
		for (int32 x = 0; x < 100; x++) {
			bool in = x >= 10 && x <= 39 && y >= 10 && y <= 29;
			uint32 p = test::pixel(window, x, y);
			if (in)
				inside += p != 0xffffff;
			else
				outside += p != 0xd8d8d8;  // the window's panel grey
		}
	EXPECT_GT(inside, 30);
	EXPECT_EQ(outside, 0);
}

TEST_F(ViewTest, ChildrenFollowTheirResizingModes)
{
	struct Case {
		uint32 mode;
		BRect expected;
	} cases[] = {
		{B_FOLLOW_LEFT | B_FOLLOW_TOP, BRect(10, 10, 20, 20)},
		{B_FOLLOW_NONE, BRect(10, 10, 20, 20)},
		{B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, BRect(40, 30, 50, 40)},
		{B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, BRect(10, 10, 50, 20)},
		{B_FOLLOW_ALL_SIDES, BRect(10, 10, 50, 40)},
		{B_FOLLOW_H_CENTER | B_FOLLOW_V_CENTER, BRect(25, 20, 35, 30)},
		{B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM, BRect(10, 10, 20, 40)},
	};
	for (const Case& c : cases) {
		BView parent(BRect(0, 0, 60, 50), "parent", B_FOLLOW_NONE, 0);
		BView* child = new BView(BRect(10, 10, 20, 20), "child", c.mode, 0);
		parent.AddChild(child);
		parent.ResizeBy(30, 20);
		EXPECT_EQ(child->Frame(), c.expected) << "mode " << std::hex << c.mode;
	}
}

TEST_F(ViewTest, FrameEventsOnlyWithTheFlagAndGrandchildrenFollow)
{
	class Sized : public BView {
	public:
		Sized(BRect f, uint32 flags) : BView(f, "sized", B_FOLLOW_ALL_SIDES, flags) {}
		void FrameResized(float w, float h) override { sizes.push_back(BPoint(w, h)); }
		std::vector<BPoint> sizes;
	};
	BView root(BRect(0, 0, 100, 100), "root", B_FOLLOW_NONE, 0);
	Sized* middle = new Sized(BRect(0, 0, 50, 50), B_FRAME_EVENTS);
	Sized* leaf = new Sized(BRect(5, 5, 45, 45), 0);
	middle->AddChild(leaf);
	root.AddChild(middle);
	root.ResizeTo(110, 120);
	ASSERT_EQ(middle->sizes.size(), 1u);
	EXPECT_EQ(middle->sizes[0], BPoint(60, 70));
	EXPECT_TRUE(leaf->sizes.empty());
	EXPECT_EQ(leaf->Frame(), BRect(5, 5, 55, 65));
}

TEST_F(ViewTest, ConversionsAccountForNestingScrollingAndWindowFrame)
{
	BView* outer = new BView(BRect(10, 20, 90, 70), "outer", B_FOLLOW_NONE, 0);
	BView* inner = new BView(BRect(5, 5, 40, 40), "inner", B_FOLLOW_NONE, 0);
	outer->AddChild(inner);
	window->AddChild(outer);
	EXPECT_EQ(inner->ConvertToScreen(BPoint(1, 2)), BPoint(100 + 10 + 5 + 1, 100 + 20 + 5 + 2));
	EXPECT_EQ(inner->ConvertFromScreen(BPoint(116, 127)), BPoint(1, 2));
	outer->ScrollTo(0, 10);
	EXPECT_EQ(inner->ConvertToWindow(BPoint(0, 0)), BPoint(15, 15));
	EXPECT_EQ(outer->Bounds(), BRect(0, 10, 80, 60));
	EXPECT_EQ(inner->Parent(), outer);
	EXPECT_EQ(outer->Parent(), nullptr) << "views added to the window have no parent view";
	EXPECT_EQ(window->FindView("inner"), inner);
	EXPECT_EQ(window->FindView(BPoint(16, 25)), inner);
	EXPECT_EQ(window->FindView(BPoint(16, 16)), nullptr) << "scrolled out of its parent's view";
}

TEST_F(ViewTest, InvalidateRedrawsOnlyWhatIsAskedAndRemovalRepaintsBackground)
{
	Solid* a = new Solid(BRect(0, 0, 9, 9), make_color(255, 0, 0));
	Solid* b = new Solid(BRect(50, 50, 59, 59), make_color(255, 0, 0));
	window->AddChild(a);
	window->AddChild(b);
	Show();
	window->Lock();
	int aBefore = a->draws, bBefore = b->draws;
	a->SetHighColor(0, 0, 255);
	a->Invalidate();
	window->Unlock();
	test::drain(window);
	EXPECT_EQ(test::pixel(window, 5, 5), kBlue);
	EXPECT_EQ(a->draws, aBefore + 1);
	EXPECT_EQ(b->draws, bBefore);

	window->Lock();
	b->RemoveSelf();
	delete b;
	window->Unlock();
	test::drain(window);
	EXPECT_EQ(test::pixel(window, 55, 55), 0xd8d8d8u);
}

TEST_F(ViewTest, DrawingOutsideDrawIsPresented)
{
	BView* view = new BView(BRect(0, 0, 19, 19), "direct", B_FOLLOW_NONE, B_WILL_DRAW);
	window->AddChild(view);
	Show();
	window->Lock();
	view->SetHighColor(0, 0, 255);
	view->FillRect(BRect(0, 0, 4, 4));
	window->Unlock();
	test::drain(window);
	EXPECT_EQ(test::pixel(window, 2, 2), kBlue);
	EXPECT_EQ(test::pixel(window, 10, 10), 0xffffffu);
}

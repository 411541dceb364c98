// The parts of BRect that callers get wrong: inclusive edges, the set
// operations and the copy forms.
#include <Rect.h>

#include <gtest/gtest.h>

namespace {

// Pins down BRect arithmetic with hand-worked coordinates. Right and bottom edges belong to the
// rectangle, so Width() is one less than the number of pixels across, and the validity,
// intersection and containment results all follow from that. The last test separates the copy
// forms from the calls that change the rectangle itself.
TEST(RectTest, WidthIsEdgeDistanceNotPixelCount)
{
	BRect icon(0, 0, 31, 31);
	EXPECT_EQ(icon.Width(), 31.0f);
	EXPECT_EQ(icon.IntegerWidth(), 31);
	EXPECT_EQ(icon.Height(), 31.0f);
	EXPECT_TRUE(icon.Contains(BPoint(31, 31)));
	EXPECT_FALSE(icon.Contains(BPoint(32, 0)));
	// Equal edges still cover one pixel, while a default BRect covers none.
	EXPECT_TRUE(BRect(5, 5, 5, 5).IsValid());
	EXPECT_FALSE(BRect().IsValid());
}

TEST(RectTest, IntersectionAndUnion)
{
	struct Case {
		BRect a, b;
		bool meet;
		BRect intersection, union_;
	};
	// An intersection takes the larger left and top and the smaller right and bottom. Without
	// overlap it is left inverted, as in left 11 and right 10, and so invalid.
	const Case cases[] = {
		{BRect(0, 0, 10, 10), BRect(5, 5, 20, 20), true, BRect(5, 5, 10, 10), BRect(0, 0, 20, 20)},
		// Touching edges share a row of pixels.
		{BRect(0, 0, 10, 10), BRect(10, 0, 20, 10), true, BRect(10, 0, 10, 10), BRect(0, 0, 20, 10)},
		{BRect(0, 0, 10, 10), BRect(11, 0, 20, 10), false, BRect(11, 0, 10, 10), BRect(0, 0, 20, 10)},
		{BRect(0, 0, 10, 10), BRect(2, 2, 3, 3), true, BRect(2, 2, 3, 3), BRect(0, 0, 10, 10)},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(c.a.Intersects(c.b), c.meet);
		EXPECT_EQ(c.b.Intersects(c.a), c.meet);
		EXPECT_EQ(c.a & c.b, c.intersection);
		EXPECT_EQ((c.a & c.b).IsValid(), c.meet);
		EXPECT_EQ(c.a | c.b, c.union_);
	}
	EXPECT_TRUE(BRect(0, 0, 10, 10).Contains(BRect(2, 2, 10, 10)));
	EXPECT_FALSE(BRect(0, 0, 10, 10).Contains(BRect(2, 2, 11, 10)));
	// An empty start adds nothing to a union.
	EXPECT_EQ(BRect() | BRect(3, 4, 5, 6), BRect(3, 4, 5, 6));
	EXPECT_FALSE(BRect().Intersects(BRect(-5, -5, 5, 5)));
}

TEST(RectTest, CopyFormsLeaveTheOriginal)
{
	const BRect frame(10, 20, 110, 70);
	EXPECT_EQ(frame.InsetByCopy(5, 10), BRect(15, 30, 105, 60));
	EXPECT_EQ(frame.InsetByCopy(-1, -1), BRect(9, 19, 111, 71));
	EXPECT_EQ(frame.OffsetByCopy(-10, 5), BRect(0, 25, 100, 75));
	EXPECT_EQ(frame.OffsetToCopy(0, 0), BRect(0, 0, 100, 50));
	EXPECT_EQ(frame, BRect(10, 20, 110, 70));

	BRect moved = frame;
	// Both calls must act on moved itself: OffsetTo gives (200, 100, 300, 150), then InsetBy gives
	// (201, 101, 299, 149).
	moved.OffsetTo(BPoint(200, 100)).InsetBy(1, 1);
	EXPECT_EQ(moved, BRect(201, 101, 299, 149));
	EXPECT_EQ(moved.LeftTop(), BPoint(201, 101));
	EXPECT_EQ(moved.RightBottom(), BPoint(299, 149));
}

}  // namespace

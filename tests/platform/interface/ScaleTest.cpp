// The interface scale on the offscreen display: a window keeps its logical
// frame and gets a buffer of that many more pixels; shapes land on the
// scale's pixels, text is rasterised at the scaled size (not enlarged), and
// bitmaps are scaled smoothly; at fractional scales views tile without
// seams and a partial redraw gives what a full one does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <vector>

#include <Bitmap.h>
#include <DisplayTesting.h>
#include <Font.h>
#include <View.h>
#include <Window.h>

#include "Display.h"
#include "InterfaceScale.h"
#include "OffscreenSupport.h"

namespace {

// A view that draws what the test gives it.
class DrawnView : public BView {
public:
	DrawnView(BRect frame, std::function<void(BView*)> draw, rgb_color color = make_color(255, 255, 255))
		: BView(frame, "drawn", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW), fDraw(std::move(draw))
	{
		SetViewColor(color);
	}
	void Draw(BRect) override
	{
		if (fDraw)
			fDraw(this);
	}

private:
	std::function<void(BView*)> fDraw;
};

struct Image {
	std::vector<uint32> pixels;
	int32 width = 0;
	int32 height = 0;
	uint32 At(int32 x, int32 y) const { return pixels[(size_t)y * width + x]; }
};

class ScaleTest : public ::testing::Test {
protected:
	void SetUp() override { test::use_offscreen(); }
	void TearDown() override
	{
		for (BWindow* window : fWindows)
			test::quit(window);
		platform::testing::set_offscreen_scale(1);
	}

	// A shown window of `size` logical units at `scale`, its top view
	// holding `views`.
	BWindow* Show(float scale, BRect size, const std::vector<BView*>& views)
	{
		platform::testing::set_offscreen_scale(scale);
		BWindow* window = new BWindow(size.OffsetToCopy(50, 50), "Scaled", B_TITLED_WINDOW, 0);
		for (BView* view : views)
			window->AddChild(view);
		window->Show();
		test::drain(window);
		fWindows.push_back(window);
		return window;
	}

	Image Render(float scale, BRect size, std::function<void(BView*)> draw)
	{
		BWindow* window = Show(scale, size, {new DrawnView(size.OffsetToCopy(0, 0), draw)});
		return Pixels(window);
	}

	static Image Pixels(BWindow* window)
	{
		Image image;
		platform::testing::copy_pixels(window->DisplayHandle(), &image.pixels, &image.width,
			&image.height);
		return image;
	}

	// Each pixel of `small` as a factor × factor block.
	static Image Enlarged(const Image& small, int32 factor)
	{
		Image big;
		big.width = small.width * factor;
		big.height = small.height * factor;
		for (int32 y = 0; y < big.height; y++)
			for (int32 x = 0; x < big.width; x++)
				big.pixels.push_back(small.At(x / factor, y / factor));
		return big;
	}

	static size_t Differing(const Image& a, const Image& b)
	{
		if (a.width != b.width || a.height != b.height)
			return (size_t)-1;
		size_t count = 0;
		for (size_t i = 0; i < a.pixels.size(); i++)
			count += a.pixels[i] != b.pixels[i];
		return count;
	}

	std::vector<BWindow*> fWindows;
	test::Watchdog watchdog{60, "ScaleTest"};
};

uint32 pack(rgb_color c)
{
	return ((uint32)c.red << 16) | ((uint32)c.green << 8) | c.blue;
}

const pattern kStripes = {{0x0f, 0x1e, 0x3c, 0x78, 0xf0, 0xe1, 0xc3, 0x87}};

}  // namespace

TEST_F(ScaleTest, AWindowAtScaleTwoKeepsItsFramesAndHasTwiceThePixels)
{
	BWindow* window = Show(2, BRect(0, 0, 199, 119), {});
	platform::DisplayWindow* shown = window->DisplayHandle();
	ASSERT_NE(shown, nullptr);
	EXPECT_EQ(window->Frame(), BRect(50, 50, 249, 169));
	EXPECT_EQ(window->Bounds(), BRect(0, 0, 199, 119));
	Image image = Pixels(window);
	EXPECT_EQ(image.width, 400);
	EXPECT_EQ(image.height, 240);
	// The screen is still 1280 × 1024 pixels: 640 × 512 units.
	EXPECT_EQ(platform::Display::Get()->ScreenFrame(), BRect(0, 0, 639, 511));

	// Resizing keeps the buffer at the scale.
	window->Lock();
	window->ResizeTo(149, 99);
	window->Unlock();
	test::drain(window);
	image = Pixels(window);
	EXPECT_EQ(image.width, 300);
	EXPECT_EQ(image.height, 200);
}

TEST_F(ScaleTest, StraightShapesAndPatternsAtScaleTwoAreTheirScaleOnePixelsDoubled)
{
	// Everything here lies on whole logical pixels, so the scale-2 image is
	// exactly the scale-1 one with every pixel drawn 2 × 2 (pen sizes and
	// pattern cells included).
	auto draw = [](BView* v) {
		v->SetHighColor(200, 0, 0);
		v->FillRect(BRect(3, 3, 20, 12));
		v->SetHighColor(0, 0, 0);
		v->SetLowColor(250, 250, 0);
		v->FillRect(BRect(25, 2, 60, 21), kStripes);
		v->StrokeRect(BRect(2, 25, 40, 40));
		v->StrokeLine(BPoint(45, 30), BPoint(70, 30));
		v->SetPenSize(3);
		v->StrokeLine(BPoint(50, 35), BPoint(50, 45));
		v->StrokeLine(BPoint(55, 44), BPoint(75, 44));
		v->SetPenSize(1);
		v->SetDrawingMode(B_OP_OVER);
		v->FillRect(BRect(62, 2, 78, 20), kStripes);
		v->SetDrawingMode(B_OP_COPY);
	};
	BRect size(0, 0, 79, 49);
	Image one = Render(1, size, draw);
	Image two = Render(2, size, draw);
	ASSERT_EQ(two.width, 160);
	EXPECT_EQ(Differing(two, Enlarged(one, 2)), 0u);
}

TEST_F(ScaleTest, TextAtScaleTwoIsTheTextAtTwiceTheSizeNotAnEnlargedOne)
{
	const char* text = "Huemark Ag 12";
	float logicalWidth = 0;
	auto at = [&](float size, BPoint where) {
		return [=, &logicalWidth](BView* v) {
			BFont font;
			font.SetSize(size);
			v->SetFont(&font);
			v->SetHighColor(0, 0, 80);
			v->DrawString(text, where);
			logicalWidth = v->PenLocation().x - where.x;
		};
	};
	Image scaled = Render(2, BRect(0, 0, 119, 29), at(12, BPoint(5, 20)));
	float advanceAtTwo = logicalWidth;
	Image reference = Render(1, BRect(0, 0, 239, 59), at(24, BPoint(10, 40)));
	Image enlarged = Enlarged(Render(1, BRect(0, 0, 119, 29), at(12, BPoint(5, 20))), 2);
	float advanceAtOne = logicalWidth;

	ASSERT_EQ(scaled.width, reference.width);
	// Glyphs come from the 24-pixel outlines, placed where a 24-pixel
	// font places them.
	EXPECT_EQ(Differing(scaled, reference), 0u);
	// And that is not what enlarging the 12-pixel text would give.
	EXPECT_GT(Differing(scaled, enlarged), 100u);
	// The width a view measures and the pen's advance stay logical.
	BFont font;
	font.SetSize(12);
	EXPECT_FLOAT_EQ(advanceAtTwo, font.StringWidth(text));
	EXPECT_FLOAT_EQ(advanceAtTwo, advanceAtOne);
	EXPECT_GT(advanceAtTwo, 40);
}

TEST_F(ScaleTest, ABitmapAtScaleTwoIsScaledSmoothlyAndKeepsItsTransparency)
{
	// Left half black, right half white, the last column transparent.
	BBitmap bitmap(BRect(0, 0, 15, 15), B_RGB32);
	uint8* bits = (uint8*)bitmap.Bits();
	for (int32 y = 0; y < 16; y++)
		for (int32 x = 0; x < 16; x++) {
			uint8* p = bits + y * bitmap.BytesPerRow() + x * 4;
			rgb_color c = x == 15 ? B_TRANSPARENT_COLOR : x < 8 ? make_color(0, 0, 0) : make_color(255, 255, 255);
			p[0] = c.blue;
			p[1] = c.green;
			p[2] = c.red;
			p[3] = 255;
		}
	auto draw = [&](BView* v) {
		v->SetDrawingMode(B_OP_OVER);
		v->DrawBitmap(&bitmap, BPoint(2, 2));
	};
	// Drawn on a red background so what is left out shows.
	Image image;
	{
		platform::testing::set_offscreen_scale(2);
		BWindow* window = Show(2, BRect(0, 0, 19, 19),
			{new DrawnView(BRect(0, 0, 19, 19), draw, make_color(255, 0, 0))});
		image = Pixels(window);
	}
	ASSERT_EQ(image.width, 40);
	std::set<uint32> row;
	for (int32 x = 4; x < 4 + 28; x++)
		row.insert(image.At(x, 20));
	// The black-to-white edge goes through greys, as nearest scaling never
	// would.
	bool grey = false;
	for (uint32 p : row) {
		uint32 r = p >> 16, g = (p >> 8) & 0xff, b = p & 0xff;
		grey = grey || (r == g && g == b && r > 20 && r < 235);
	}
	EXPECT_TRUE(grey) << "only " << row.size() << " colours along the edge";
	EXPECT_EQ(image.At(6, 20), 0x000000u);
	EXPECT_EQ(image.At(30, 20), 0xffffffu);
	// The transparent column lets the background through, at its far edge.
	EXPECT_EQ(image.At(35, 20), 0xff0000u);
}

TEST_F(ScaleTest, AtFractionalScalesViewsTileWithoutSeamsAndAPartialRedrawMatchesAFullOne)
{
	for (float scale : {1.25f, 1.5f}) {
		SCOPED_TRACE(scale);
		// Nine views of odd sizes tiling the window, each its own colour.
		auto colour = [](int32 i, int32 generation) {
			return make_color(20 * i + 10, generation == 0 ? 40 : 200, 255 - 20 * i);
		};
		auto make = [&](int32 generation, std::vector<BView*>* views) {
			float edges[] = {0, 7, 20, 37};
			for (int32 row = 0; row < 3; row++)
				for (int32 col = 0; col < 3; col++)
					views->push_back(new DrawnView(
						BRect(edges[col], edges[row], edges[col + 1] - 1, edges[row + 1] - 1), nullptr,
						colour(row * 3 + col, generation)));
		};
		std::vector<BView*> first, fresh;
		make(0, &first);
		BWindow* window = Show(scale, BRect(0, 0, 36, 36), first);
		Image image = Pixels(window);
		ASSERT_EQ(image.width, platform::pixel_extent(37, scale));
		std::set<uint32> expected;
		for (int32 i = 0; i < 9; i++)
			expected.insert(pack(colour(i, 0)));
		for (uint32 p : image.pixels)
			ASSERT_TRUE(expected.count(p)) << std::hex << p << " is not any view's colour";

		// The middle view changes and is redrawn alone; the result is what
		// a window drawn whole in that state shows.
		window->Lock();
		first[4]->SetViewColor(colour(4, 1));
		first[4]->Invalidate();
		window->Unlock();
		test::drain(window);
		make(0, &fresh);
		fresh[4]->SetViewColor(colour(4, 1));
		BWindow* whole = Show(scale, BRect(0, 0, 36, 36), fresh);
		EXPECT_EQ(Differing(Pixels(window), Pixels(whole)), 0u);
	}
}

TEST(InterfaceScaleTest, RequestedScalesSnapToQuartersBetweenOneAndFour)
{
	const struct {
		double requested;
		float snapped;
	} kCases[] = {{1, 1}, {1.1, 1}, {1.2, 1.25}, {1.25, 1.25}, {1.4, 1.5}, {1.5, 1.5}, {1.75, 1.75},
		{2, 2}, {192.0 / 96, 2}, {144.0 / 96, 1.5}, {120.0 / 96, 1.25}, {0.5, 1}, {0, 1}, {-2, 1},
		{9, 4}};
	for (const auto& c : kCases)
		EXPECT_EQ(platform::snap_scale(c.requested), c.snapped) << c.requested;
}

TEST(InterfaceScaleTest, TheProgramsOwnVariableWinsThenGdkThenQt)
{
	const struct {
		const char* huemark;
		const char* gdk;
		const char* qt;
		float scale;
		const char* source;
	} kCases[] = {
		{"1.5", "2", "3", 1.5f, "HUEMARK_SCALE"},
		{NULL, "2", "1.25", 2, "GDK_SCALE"},
		{NULL, NULL, "1.25", 1.25f, "QT_SCALE_FACTOR"},
		{"", "junk", "1.5", 1.5f, "QT_SCALE_FACTOR"},
		{NULL, NULL, NULL, 0, NULL},
	};
	for (const auto& c : kCases) {
		auto set = [](const char* name, const char* value) {
			if (value == NULL)
				unsetenv(name);
			else
				setenv(name, value, 1);
		};
		set("HUEMARK_SCALE", c.huemark);
		set("GDK_SCALE", c.gdk);
		set("QT_SCALE_FACTOR", c.qt);
		const char* source = NULL;
		EXPECT_EQ(platform::scale_from_environment(&source), c.scale);
		EXPECT_STREQ(source, c.source);
	}
	unsetenv("HUEMARK_SCALE");
	unsetenv("GDK_SCALE");
	unsetenv("QT_SCALE_FACTOR");
}

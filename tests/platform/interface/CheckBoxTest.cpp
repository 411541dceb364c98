// Check boxes: SetValue is silent, a click or Space flips the value and
// sends the message, and the tick shows.
#include <gtest/gtest.h>

#include <CheckBox.h>
#include <DisplayTesting.h>
#include <Message.h>
#include <StylePainter.h>

#include "ControlsSupport.h"

using namespace platform::testing;

namespace {

// Drives a BCheckBox in an offscreen window with real clicks and keys, then checks its value, the
// messages the window recorded and the pixels drawn. Input is handled on the window's thread, so
// the tests wait for a message or drain the window before they read results.
class CheckBoxTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		test::use_offscreen();
		window = new test::RecordingWindow(BRect(100, 100, 299, 199), "Boxes");
		box = new BCheckBox(BRect(5, 80, 110, 100), "Tint", "Tint Icons", new BMessage('tint'));
		window->AddChild(box);
	}
	void TearDown() override { test::quit(window); }
	// Takes the window's lock because the window's thread may be changing the value.
	int32 Value()
	{
		window->Lock();
		int32 v = box->Value();
		window->Unlock();
		return v;
	}
	// Pixels of the tick's colour inside the 13-pixel box.
	int TickPixels()
	{
		int n = 0;
		for (int32 y = 80; y <= 100; y++)
			for (int32 x = 5; x <= 20; x++)
				if (pixel_at(window->DisplayHandle(), x, y) == platform::StylePainter::kCheckMark)
					n++;
		return n;
	}

	test::RecordingWindow* window = NULL;
	BCheckBox* box = NULL;
	test::Watchdog watchdog{30, "CheckBoxTest"};
};

}  // namespace

TEST_F(CheckBoxTest, SetValueIsSilentAndAClickTogglesAndSends)
{
	// No lock is needed yet, since the window has not been shown.
	box->SetValue(B_CONTROL_ON);
	window->Show();
	test::drain(window);
	EXPECT_EQ(window->Count('tint'), 0) << "SetValue must not send the message";
	EXPECT_EQ(Value(), B_CONTROL_ON);
	EXPECT_GT(TickPixels(), 5);

	BPoint where = test::screen_point(window, box, BPoint(8, 10));
	ASSERT_EQ(click(where), B_OK);
	ASSERT_TRUE(window->WaitFor('tint'));
	test::drain(window);
	EXPECT_EQ(Value(), B_CONTROL_OFF);
	EXPECT_EQ(TickPixels(), 0);

	// Counts add up over the test, so this second click must bring the total to 2.
	ASSERT_EQ(click(where), B_OK);
	test::drain(window);
	EXPECT_EQ(window->Count('tint'), 2);
	EXPECT_EQ(Value(), B_CONTROL_ON);
}

TEST_F(CheckBoxTest, ClickOnTheLabelCountsAndSpaceTogglesTheFocusedBox)
{
	window->Show();
	test::drain(window);
	// x = 60 is well to the right of the 13-pixel box, on the label.
	ASSERT_EQ(click(test::screen_point(window, box, BPoint(60, 10))), B_OK);
	ASSERT_TRUE(window->WaitFor('tint'));
	EXPECT_EQ(Value(), B_CONTROL_ON);

	// The window is running now, so the focus changes under its lock, released before the key is
	// sent.
	window->Lock();
	box->MakeFocus(true);
	window->Unlock();
	ASSERT_EQ(press_key("Space"), B_OK);
	test::drain(window);
	EXPECT_EQ(window->Count('tint'), 2);
	EXPECT_EQ(Value(), B_CONTROL_OFF);
}

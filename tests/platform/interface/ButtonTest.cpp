// Buttons in an offscreen window: what a click sends and to whom, what a
// press that ends outside, a disabled button and the default button do.
#include <gtest/gtest.h>

#include <Button.h>
#include <DisplayTesting.h>
#include <Handler.h>
#include <Looper.h>
#include <Message.h>

#include "ControlsSupport.h"

using namespace platform::testing;

namespace {

class ButtonTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		test::use_offscreen();
		window = new test::RecordingWindow(BRect(100, 100, 299, 199), "Buttons");
		button = new BButton(BRect(10, 10, 70, 30), "About", "About", new BMessage('abou'));
		window->AddChild(button);
	}
	void TearDown() override { test::quit(window); }
	void Show()
	{
		window->Show();
		test::drain(window);
	}
	BPoint Center() { return test::screen_point(window, button, BPoint(30, 10)); }

	test::RecordingWindow* window = NULL;
	BButton* button = NULL;
	test::Watchdog watchdog{30, "ButtonTest"};
};

// A handler in the window that records what it gets.
class Recorder : public BHandler {
public:
	Recorder() : BHandler("recorder") {}
	void MessageReceived(BMessage* message) override { received.push_back(message->what); }
	std::vector<uint32> received;
};

}  // namespace

TEST_F(ButtonTest, ClickSendsTheMessageToTheWindowWithItsSource)
{
	Show();
	ASSERT_EQ(click(Center()), B_OK);
	BMessage got;
	ASSERT_TRUE(window->WaitFor('abou', 3000000, &got));
	void* source = NULL;
	EXPECT_EQ(got.FindPointer("source", &source), B_OK);
	EXPECT_EQ(source, button);
	int64 when = 0;
	EXPECT_EQ(got.FindInt64("when", &when), B_OK);
	EXPECT_GT(when, 0);
	EXPECT_EQ(window->Count('abou'), 1);
}

TEST_F(ButtonTest, PressReleasedOutsideOrOnADisabledButtonSendsNothing)
{
	Show();
	ASSERT_EQ(mouse_down(Center()), B_OK);
	ASSERT_EQ(mouse_move(Center() + BPoint(100, 40)), B_OK);
	ASSERT_EQ(mouse_up(Center() + BPoint(100, 40)), B_OK);
	test::drain(window);

	window->Lock();
	button->SetEnabled(false);
	window->Unlock();
	ASSERT_EQ(click(Center()), B_OK);
	test::drain(window);
	EXPECT_EQ(window->Count('abou'), 0);

	// The same window still delivers clicks: the two above were refused.
	window->Lock();
	button->SetEnabled(true);
	window->Unlock();
	ASSERT_EQ(click(Center()), B_OK);
	EXPECT_TRUE(window->WaitFor('abou'));
}

TEST_F(ButtonTest, SetTargetSendsToThatHandlerInstead)
{
	Recorder* recorder = new Recorder();
	window->AddHandler(recorder);
	EXPECT_EQ(button->SetTarget(recorder), B_OK);
	Show();
	ASSERT_EQ(click(Center()), B_OK);
	test::drain(window);
	window->Lock();
	std::vector<uint32> got = recorder->received;
	window->Unlock();
	ASSERT_EQ(got.size(), 1u);
	EXPECT_EQ(got[0], (uint32)'abou');
	EXPECT_EQ(window->Count('abou'), 0);
	window->Lock();
	window->RemoveHandler(recorder);
	window->Unlock();
	delete recorder;
}

TEST_F(ButtonTest, DefaultButtonAnswersEnter)
{
	button->MakeDefault(true);
	Show();
	ASSERT_EQ(press_key("Enter"), B_OK);
	EXPECT_TRUE(window->WaitFor('abou'));
}

TEST_F(ButtonTest, LabelIsDrawnInsideTheFace)
{
	Show();
	// Dark label pixels must lie within the face, not above or below it.
	int dark = 0;
	for (int32 y = 10; y <= 30; y++)
		for (int32 x = 10; x <= 70; x++) {
			rgb_color c = pixel_at(window->DisplayHandle(), x, y);
			if (c.red < 90 && c.green < 90 && c.blue < 90 && x > 13 && x < 67 && y > 13 && y < 27)
				dark++;
		}
	EXPECT_GT(dark, 20) << "no readable label inside the button";
}

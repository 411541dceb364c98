// Alerts on the offscreen display: Go returns the pressed button's index
// (by click, Enter for the default, Escape for the first), Go(invoker)
// returns at once and reports through the message, a window thread can
// wait in Go, the text wraps inside the alert and each kind shows its icon.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <Alert.h>
#include <Button.h>
#include <Display.h>
#include <DisplayTesting.h>
#include <Invoker.h>
#include <Message.h>
#include <StylePainter.h>

#include "ControlsSupport.h"

using namespace platform::testing;

namespace {

// Makes the alert and waits in Go on a thread of its own, as a program's
// thread would: a window is held by the thread that made it until it
// shows, so both happen on the same thread.
class AlertRunner {
public:
	explicit AlertRunner(std::function<BAlert*()> make)
	{
		fThread = std::thread([=, this] {
			BAlert* alert = make();
			fAlert = alert;
			fResult = alert->Go();
		});
		while (fAlert == NULL)
			snooze(1000);
	}
	BAlert* Alert() const { return fAlert; }
	~AlertRunner()
	{
		if (fThread.joinable())
			fThread.join();
	}
	int32 Result()
	{
		fThread.join();
		return fResult;
	}

private:
	std::thread fThread;
	std::atomic<BAlert*> fAlert{NULL};
	std::atomic<int32> fResult{-2};
};

class AlertTest : public ::testing::Test {
protected:
	void SetUp() override { test::use_offscreen(); }
	// Screen centre of button `index` of the alert shown as `title`.
	BPoint ButtonCenter(const char* title, BAlert* alert, int32 index)
	{
		platform::DisplayWindow* w = find_window(title);
		EXPECT_NE(w, nullptr);
		BRect b = alert->ButtonAt(index)->Frame();
		return w->frame.LeftTop() + BPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2);
	}
	test::Watchdog watchdog{30, "AlertTest"};
};

BAlert* three_buttons(const char* title)
{
	return new BAlert(title, "Remove the index?", "Remove it", "Later", "Keep it",
		B_WIDTH_AS_USUAL, B_WARNING_ALERT);
}

}  // namespace

TEST_F(AlertTest, GoReturnsTheIndexOfTheClickedButton)
{
	for (int32 index = 0; index < 3; index++) {
		SCOPED_TRACE(index);
		AlertRunner runner([] { return three_buttons("RemoveIndex"); });
		ASSERT_EQ(click(ButtonCenter("RemoveIndex", runner.Alert(), index)), B_OK);
		EXPECT_EQ(runner.Result(), index);
		EXPECT_TRUE(wait_window_closed("RemoveIndex")) << "the alert deletes itself";
	}
}

TEST_F(AlertTest, EnterPressesTheLastButtonAndEscapeTheFirst)
{
	struct Case {
		const char* key;
		int buttons;
		int32 expected;
	} cases[] = {
		{"Enter", 3, 2},
		{"Escape", 3, 0},
		{"Enter", 1, 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.key) + " with " + std::to_string(c.buttons));
		int buttons = c.buttons;
		AlertRunner runner([buttons] {
			return buttons == 3 ? three_buttons("Keys") : new BAlert("Keys", "Done.", "If you say so…");
		});
		ASSERT_NE(find_window("Keys"), nullptr);
		ASSERT_EQ(press_key(c.key), B_OK);
		EXPECT_EQ(runner.Result(), c.expected);
		EXPECT_TRUE(wait_window_closed("Keys"));
	}
}

TEST_F(AlertTest, EscapeDoesNotDismissASingleButtonAlert)
{
	AlertRunner runner([] {
		return new BAlert("Single", "Not implemented yet.", "Dissappointed!", NULL, NULL,
			B_WIDTH_AS_USUAL, B_STOP_ALERT);
	});
	platform::DisplayWindow* window = find_window("Single");
	ASSERT_NE(window, nullptr);
	BPoint button = ButtonCenter("Single", runner.Alert(), 0);
	std::vector<uint32> before;
	int32 width, height;
	ASSERT_TRUE(copy_pixels(window, &before, &width, &height));
	ASSERT_EQ(press_key("Escape"), B_OK);
	// Input is handled in order: once the button shows the press that
	// follows the key, the key has been handled, and the alert must still
	// be there to show it.
	ASSERT_EQ(mouse_down(button), B_OK);
	ASSERT_TRUE(test::wait_for([&] {
		std::vector<uint32> now;
		return copy_pixels(window, &now, &width, &height) && now != before;
	})) << "the button never showed the press after Escape";
	ASSERT_NE(find_window("Single", 0), nullptr) << "Escape closed a one-button alert";
	ASSERT_EQ(mouse_up(button), B_OK);
	EXPECT_EQ(runner.Result(), 0);
}

TEST_F(AlertTest, AsynchronousGoReturnsAtOnceAndReportsTheButton)
{
	test::RecordingWindow* target = new test::RecordingWindow(BRect(10, 10, 109, 59), "Target");
	target->Show();
	BAlert* alert = three_buttons("Async");
	EXPECT_EQ(alert->Go(new BInvoker(new BMessage('answ'), target)), B_OK);
	ASSERT_EQ(click(ButtonCenter("Async", alert, 1)), B_OK);
	BMessage got;
	ASSERT_TRUE(target->WaitFor('answ', 3000000, &got));
	int32 which = -1;
	EXPECT_EQ(got.FindInt32("which", &which), B_OK);
	EXPECT_EQ(which, 1);
	EXPECT_TRUE(wait_window_closed("Async"));

	// Go(NULL): shown until dismissed, nothing reported.
	BAlert* plain = new BAlert("Plain", "It's done. Try a query now.", "If you say so…");
	EXPECT_EQ(plain->Go(NULL), B_OK);
	ASSERT_NE(find_window("Plain"), nullptr);
	ASSERT_EQ(press_key("Enter"), B_OK);
	EXPECT_TRUE(wait_window_closed("Plain"));
	test::quit(target);
}

// A window that waits in an alert from its own handler, as the settings
// window's About does, and must handle messages again afterwards.
class AskingWindow : public test::RecordingWindow {
public:
	AskingWindow() : RecordingWindow(BRect(50, 50, 249, 149), "Asker") {}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == 'abou') {
			BAlert* alert = new BAlert("Huemark", "This is Huemark", "Yay, homepage!",
				"Thank you, and good night!");
			BMessage result('rslt');
			result.AddInt32("index", alert->Go());
			PostMessage(&result);
			return;
		}
		RecordingWindow::MessageReceived(message);
	}
};

TEST_F(AlertTest, GoFromAWindowThreadDoesNotDeadlock)
{
	AskingWindow* window = new AskingWindow();
	window->Show();
	ASSERT_EQ(window->PostMessage('abou'), B_OK);
	ASSERT_NE(find_window("Huemark"), nullptr);
	// Posted while the window waits in Go: it waits in the queue.
	ASSERT_EQ(window->PostMessage('late'), B_OK);
	ASSERT_EQ(press_key("Enter"), B_OK);
	BMessage result;
	ASSERT_TRUE(window->WaitFor('rslt', 5000000, &result));
	int32 index = -1;
	EXPECT_EQ(result.FindInt32("index", &index), B_OK);
	EXPECT_EQ(index, 1);
	EXPECT_TRUE(window->WaitFor('late'));
	test::quit(window);
}

TEST_F(AlertTest, LongTextWrapsInsideAndEachKindHasItsIcon)
{
	std::string text;
	for (int i = 0; i < 40; i++)
		text += "labeled files ";
	text += "\n\nAn unbreakable_word_that_is_far_too_long_for_one_line_of_the_alert_text";
	struct Case {
		alert_type type;
		const char* title;
	} cases[] = {
		{B_INFO_ALERT, "Info"}, {B_IDEA_ALERT, "Idea"}, {B_WARNING_ALERT, "Warning"},
		{B_STOP_ALERT, "Stop"}, {B_EMPTY_ALERT, "Empty"},
	};
	std::string dir = std::string(HUEMARK_BINARY_DIR) + "/test-screenshots";
	mkdir(dir.c_str(), 0755);
	for (const Case& c : cases) {
		SCOPED_TRACE(c.title);
		AlertRunner runner([&] {
			return new BAlert(c.title, text.c_str(), "Ok", NULL, NULL, B_WIDTH_AS_USUAL, c.type);
		});
		platform::DisplayWindow* w = find_window(c.title);
		ASSERT_NE(w, nullptr);
		std::vector<uint32> pixels;
		int32 width = 0, height = 0;
		ASSERT_TRUE(copy_pixels(w, &pixels, &width, &height));
		// No text in the right margin: every line was wrapped before it.
		int strays = 0;
		for (int32 y = 5; y < height - 40; y++)
			for (int32 x = width - 8; x < width; x++)
				if (pixels[y * width + x] != 0xd8d8d8)
					strays++;
		EXPECT_EQ(strays, 0);
		// The icon square (18, 10)–(49, 41) holds colours beyond the greys
		// of the stripe exactly when the kind has an icon.
		int coloured = 0;
		for (int32 y = 10; y < 42; y++)
			for (int32 x = 18; x < 50; x++) {
				uint32 p = pixels[y * width + x];
				uint8 r = p >> 16, g = (p >> 8) & 0xff, b = p & 0xff;
				if (r != g || g != b)
					coloured++;
			}
		if (c.type == B_EMPTY_ALERT)
			EXPECT_EQ(coloured, 0);
		else
			EXPECT_GT(coloured, 200);
		save_png(w, (dir + "/platform-alert-" + c.title + ".png").c_str());
		ASSERT_EQ(press_key("Enter"), B_OK);
		EXPECT_EQ(runner.Result(), 0);
	}
}

// Windows on the offscreen display: never-shown windows, size limits,
// pulses, mouse routing and capture, keyboard focus and Tab, the close
// request, and the failure without a display.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <AppDefs.h>
#include <Message.h>
#include <Screen.h>
#include <View.h>
#include <Window.h>

#include "Display.h"
#include "OffscreenSupport.h"

namespace ptest = platform::testing;

namespace {

// Records the input hooks it gets, in its own coordinates.
class Probe : public BView {
public:
	Probe(BRect frame, const char* name, uint32 flags = B_WILL_DRAW)
		: BView(frame, name, B_FOLLOW_NONE, flags) {}
	void MouseDown(BPoint where) override { events.push_back("down " + str(where)); }
	void MouseUp(BPoint where) override { events.push_back("up " + str(where)); }
	void MouseMoved(BPoint where, uint32 transit, const BMessage*) override
	{
		if (transit == B_ENTERED_VIEW || transit == B_EXITED_VIEW)
			events.push_back(transit == B_ENTERED_VIEW ? "enter" : "exit");
	}
	void KeyDown(const char* bytes, int32 length) override { keys += std::string(bytes, length); }
	void Pulse() override { pulses++; }
	static std::string str(BPoint p) { return std::to_string((int)p.x) + "," + std::to_string((int)p.y); }
	std::vector<std::string> events;
	std::string keys;
	std::atomic<int> pulses{0};
};

class SizeWindow : public BWindow {
public:
	SizeWindow(uint32 flags) : BWindow(BRect(50, 50, 149, 99), "Sizes", B_TITLED_WINDOW, flags) {}
	void FrameResized(float w, float h) override { resized.push_back(BPoint(w, h)); }
	std::vector<BPoint> resized;
};

// Threads of this process whose name is the window pulse timer's.
int pulse_threads()
{
	int count = 0;
	for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
		std::ifstream comm(task.path() / "comm");
		std::string name;
		if (std::getline(comm, name) && name == "window pulse")
			count++;
	}
	return count;
}

class WindowTest : public ::testing::Test {
protected:
	void SetUp() override { test::use_offscreen(); }
	test::Watchdog watchdog{30, "WindowTest"};
};

}  // namespace

TEST_F(WindowTest, NeverShownWindowAnswersThePointerAndCanBeDeleted)
{
	ASSERT_EQ(ptest::set_pointer(BPoint(640, 3)), B_OK);
	BWindow* window = new BWindow(BRect(-100, -100, -80, -89), "GetMouseWindow", B_TITLED_WINDOW,
		B_NOT_RESIZABLE | B_NOT_ZOOMABLE);
	BView* view = new BView(BRect(0, 0, 100, 100), "mouseView", B_FOLLOW_ALL_SIDES, B_NAVIGABLE);
	window->AddChild(view);
	EXPECT_TRUE(window->IsLocked()) << "the constructing thread holds a new window";
	BPoint where;
	uint32 buttons = 99;
	view->GetMouse(&where, &buttons, true);
	EXPECT_EQ(where, BPoint(740, 103));
	EXPECT_EQ(buttons, 0u);
	EXPECT_EQ(window->ConvertToScreen(where), BPoint(640, 3));
	delete window;
	EXPECT_TRUE(ptest::list_windows().empty()) << "a window never shown puts nothing on the display";
}

TEST_F(WindowTest, SizeLimitsClampResizesAndReachTheDisplay)
{
	SizeWindow* window = new SizeWindow(B_NOT_H_RESIZABLE);
	window->SetSizeLimits(360, 360, 60, 200);
	EXPECT_EQ(window->Frame().Width(), 360) << "limits apply to the current size at once";
	window->Show();
	test::drain(window);
	window->Lock();
	window->ResizeTo(500, 1000);
	EXPECT_EQ(window->Bounds(), BRect(0, 0, 360, 200));
	window->ResizeTo(360, 10);
	EXPECT_EQ(window->Bounds(), BRect(0, 0, 360, 60));
	window->Unlock();
	test::drain(window);
	std::vector<BPoint> expected = {BPoint(360, 60), BPoint(360, 200), BPoint(360, 60)};
	EXPECT_EQ(window->resized, expected);
	platform::DisplayWindow* shown = window->DisplayHandle();
	ASSERT_NE(shown, nullptr);
	EXPECT_EQ(shown->minWidth, 360);
	EXPECT_EQ(shown->maxWidth, 360);
	EXPECT_EQ(shown->minHeight, 60);
	EXPECT_EQ(shown->maxHeight, 200);
	int32 w, h;
	std::vector<uint32> pixels;
	ASSERT_TRUE(ptest::copy_pixels(shown, &pixels, &w, &h));
	EXPECT_EQ(w, 361);
	EXPECT_EQ(h, 61);
	test::quit(window);
}

TEST_F(WindowTest, NotResizableTellsTheDisplayMinEqualsMax)
{
	SizeWindow* window = new SizeWindow(B_NOT_RESIZABLE);
	window->Show();
	test::drain(window);
	platform::DisplayWindow* shown = window->DisplayHandle();
	EXPECT_EQ(shown->minWidth, 99);
	EXPECT_EQ(shown->maxWidth, 99);
	EXPECT_EQ(shown->minHeight, 49);
	EXPECT_EQ(shown->maxHeight, 49);
	test::quit(window);
}

TEST_F(WindowTest, PulsesArriveAtTheSetRateOnlyForViewsThatAskAndStopAtZero)
{
	BWindow* window = new BWindow(BRect(0, 0, 50, 50), "Pulses", B_TITLED_WINDOW, 0);
	Probe* wants = new Probe(BRect(0, 0, 9, 9), "wants", B_WILL_DRAW | B_PULSE_NEEDED);
	Probe* ignores = new Probe(BRect(10, 0, 19, 9), "ignores");
	window->AddChild(wants);
	window->AddChild(ignores);
	window->SetPulseRate(50000);
	EXPECT_EQ(window->PulseRate(), 50000);
	bigtime_t shown = system_time();
	window->Show();
	ASSERT_TRUE(test::wait_for([&] { return wants->pulses.load() >= 10; })) << "pulses arrive";
	// The timer's deadlines are whole periods apart from its start, so the
	// tenth pulse cannot come before ten periods (a late machine only makes
	// it later).
	EXPECT_GE(system_time() - shown, 10 * 50000) << "no faster than the rate";
	EXPECT_EQ(ignores->pulses.load(), 0);

	// A pulse the timer posted just before the rate went to zero, still in
	// the queue, reaches no view.
	window->Lock();
	window->SetPulseRate(0);
	window->PostMessage(B_PULSE);
	window->Unlock();
	test::drain(window);
	int stopped = wants->pulses.load();

	// And the timer posts no more: a second window pulsing five times as
	// fast counts out more than six periods of the first one's old rate.
	BWindow* clock = new BWindow(BRect(100, 0, 150, 50), "Clock", B_TITLED_WINDOW, 0);
	Probe* ticks = new Probe(BRect(0, 0, 9, 9), "ticks", B_WILL_DRAW | B_PULSE_NEEDED);
	clock->AddChild(ticks);
	clock->SetPulseRate(10000);
	clock->Show();
	ASSERT_TRUE(test::wait_for([&] { return ticks->pulses.load() >= 32; }));
	test::drain(window);
	EXPECT_EQ(wants->pulses.load(), stopped);
	test::quit(clock);
	test::quit(window);
}

TEST_F(WindowTest, PulseTimerRunsOnlyWhileAViewOfTheWindowNeedsPulses)
{
	// A shown window without pulsing views has no timer, whatever its rate.
	BWindow* window = new BWindow(BRect(0, 0, 50, 50), "Quiet", B_TITLED_WINDOW, 0);
	Probe* probe = new Probe(BRect(0, 0, 9, 9), "probe");
	window->AddChild(probe);
	window->SetPulseRate(20000);
	window->Show();
	test::drain(window);
	EXPECT_EQ(pulse_threads(), 0) << "no view asks for pulses";

	// Each way a view comes to need pulses starts the timer, and each way it
	// stops ends it; the view gets pulses while it needs them.
	struct Step {
		const char* what;
		std::function<void()> change;
		int threads;
	};
	Probe* added = new Probe(BRect(20, 0, 29, 9), "added", B_WILL_DRAW | B_PULSE_NEEDED);
	const Step steps[] = {
		{"flag set", [&] { probe->SetFlags(B_WILL_DRAW | B_PULSE_NEEDED); }, 1},
		{"rate zero", [&] { window->SetPulseRate(0); }, 0},
		{"rate again", [&] { window->SetPulseRate(20000); }, 1},
		{"flag cleared", [&] { probe->SetFlags(B_WILL_DRAW); }, 0},
		{"pulsing view added", [&] { window->AddChild(added); }, 1},
		{"pulsing view removed", [&] { window->RemoveChild(added); }, 0},
		{"flag set again", [&] { probe->SetFlags(B_PULSE_NEEDED); }, 1},
	};
	for (const Step& step : steps) {
		window->Lock();
		step.change();
		window->Unlock();
		// Shorter than the fixture's watchdog, so that a failure names its step.
		ASSERT_TRUE(test::wait_for([&] { return pulse_threads() == step.threads; }, 10))
			<< step.what << ": " << pulse_threads() << " pulse threads";
		if (step.threads == 1) {
			int before = probe->pulses.load() + added->pulses.load();
			EXPECT_TRUE(test::wait_for(
				[&] { return probe->pulses.load() + added->pulses.load() >= before + 3; }, 10))
				<< step.what << ": pulses arrive";
		}
	}
	delete added;
	test::quit(window);
	EXPECT_TRUE(test::wait_for([] { return pulse_threads() == 0; }, 10)) << "a window gone leaves no timer";
}

TEST_F(WindowTest, MouseGoesToTheViewUnderThePointerAndStaysWithItUntilRelease)
{
	BWindow* window = new BWindow(BRect(200, 100, 399, 199), "Mouse", B_TITLED_WINDOW, 0);
	Probe* left = new Probe(BRect(10, 10, 59, 59), "left");
	Probe* right = new Probe(BRect(100, 10, 149, 59), "right");
	window->AddChild(left);
	window->AddChild(right);
	window->Show();
	test::drain(window);

	ASSERT_EQ(ptest::click(BPoint(200 + 110, 100 + 15)), B_OK);
	test::drain(window);
	EXPECT_EQ(right->events, (std::vector<std::string>{"enter", "down 10,5", "up 10,5"}));
	EXPECT_TRUE(left->events.empty());

	right->events.clear();
	ptest::mouse_move(BPoint(200 + 20, 100 + 20));
	ptest::mouse_down(BPoint(200 + 20, 100 + 20));
	ptest::mouse_move(BPoint(200 + 120, 100 + 20));
	ptest::mouse_up(BPoint(200 + 120, 100 + 20));
	test::drain(window);
	EXPECT_EQ(left->events, (std::vector<std::string>{"enter", "down 10,10", "exit", "up 110,10"}))
		<< "the view that got the press gets the release";
	EXPECT_EQ(right->events, (std::vector<std::string>{"exit"})) << "only the earlier exit";
	test::quit(window);
}

TEST_F(WindowTest, ClickCountAndButtonsTravelWithTheMessage)
{
	class Counter : public BView {
	public:
		Counter() : BView(BRect(0, 0, 49, 49), "counter", B_FOLLOW_NONE, 0) {}
		void MouseDown(BPoint) override
		{
			int32 c = 0, b = 0;
			Window()->CurrentMessage()->FindInt32("clicks", &c);
			Window()->CurrentMessage()->FindInt32("buttons", &b);
			clicks.push_back(c);
			buttons.push_back(b);
		}
		std::vector<int32> clicks, buttons;
	};
	BWindow* window = new BWindow(BRect(0, 0, 49, 49), "Clicks", B_TITLED_WINDOW, 0);
	Counter* view = new Counter();
	window->AddChild(view);
	window->Show();
	ptest::click(BPoint(10, 10));
	ptest::click(BPoint(10, 10));
	ptest::click(BPoint(30, 30), B_SECONDARY_MOUSE_BUTTON);
	test::drain(window);
	EXPECT_EQ(view->clicks, (std::vector<int32>{1, 2, 1}));
	EXPECT_EQ(view->buttons, (std::vector<int32>{1, 1, 2}));
	test::quit(window);
}

TEST_F(WindowTest, TabCyclesFocusThroughNavigableViewsAndKeysGoToTheFocus)
{
	BWindow* window = new BWindow(BRect(0, 0, 199, 99), "Focus", B_TITLED_WINDOW, 0);
	BView* box = new BView(BRect(0, 0, 199, 99), "box", B_FOLLOW_NONE, 0);
	Probe* a = new Probe(BRect(0, 0, 9, 9), "a", B_WILL_DRAW | B_NAVIGABLE);
	Probe* skipped = new Probe(BRect(20, 0, 29, 9), "skipped");
	Probe* b = new Probe(BRect(40, 0, 49, 9), "b", B_NAVIGABLE);
	box->AddChild(a);
	box->AddChild(skipped);
	box->AddChild(b);
	window->AddChild(box);
	window->Show();
	test::drain(window);
	ASSERT_EQ(ptest::active_window(), window->DisplayHandle());

	std::vector<std::string> order;
	auto focus_name = [&] {
		test::drain(window);
		window->Lock();
		BView* f = window->CurrentFocus();
		std::string name = f != NULL ? f->Name() : "none";
		window->Unlock();
		return name;
	};
	for (int i = 0; i < 3; i++) {
		ptest::press_key("Tab");
		order.push_back(focus_name());
	}
	ptest::press_key("Tab", B_SHIFT_KEY);
	order.push_back(focus_name());
	EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "a", "b"}));

	ptest::type_text("x\xc3\xa9\xe2\x80\xa6");
	ptest::press_key("Enter");
	test::drain(window);
	EXPECT_EQ(b->keys, "x\xc3\xa9\xe2\x80\xa6\n");
	EXPECT_EQ(a->keys, "");
	EXPECT_EQ(skipped->keys, "");
	test::quit(window);
}

TEST_F(WindowTest, CloseRequestQuitsUnlessRefused)
{
	class Stubborn : public BWindow {
	public:
		Stubborn() : BWindow(BRect(0, 0, 40, 40), "Stubborn", B_TITLED_WINDOW, 0) {}
		bool QuitRequested() override { return ++asked > 1; }
		std::atomic<int> asked{0};
	};
	Stubborn* window = new Stubborn();
	window->Show();
	ASSERT_NE(ptest::find_window("Stubborn"), nullptr);
	window->PostMessage(B_QUIT_REQUESTED);
	test::drain(window);
	EXPECT_EQ(window->asked.load(), 1);
	EXPECT_NE(ptest::find_window("Stubborn", 0), nullptr) << "refused: still there";
	window->PostMessage(B_QUIT_REQUESTED);
	EXPECT_TRUE(ptest::wait_window_closed("Stubborn"));
}

TEST_F(WindowTest, ScreenKnowsItsFrameAndTheColourMap)
{
	BScreen screen;
	EXPECT_TRUE(screen.IsValid());
	EXPECT_EQ(screen.Frame(), BRect(0, 0, 1279, 1023));
	uint8 index = screen.IndexForColor(255, 0, 0);
	EXPECT_NE(index, B_TRANSPARENT_MAGIC_CMAP8);
	EXPECT_EQ(screen.ColorForIndex(index), screen.ColorMap()->color_list[index]);
	EXPECT_EQ(screen.IndexForColor(screen.ColorForIndex(index)), index);
}

TEST(WindowNoDisplayTest, OpeningAWindowWithoutDisplayFailsWithAMessage)
{
	struct Case {
		const char* display;  // NULL: unset
		const char* expected;
	} cases[] = {
		{NULL, "cannot open X display (DISPLAY is not set)"},
		{":97", "cannot open X display \":97\""},
	};
	for (const Case& c : cases) {
		int err[2];
		ASSERT_EQ(pipe(err), 0);
		pid_t pid = fork();
		ASSERT_GE(pid, 0);
		if (pid == 0) {
			dup2(err[1], 2);
			close(err[0]);
			if (c.display != NULL)
				setenv("DISPLAY", c.display, 1);
			else
				unsetenv("DISPLAY");
			std::string path = test::binary_path("tests/platform/interface/open_window");
			execl(path.c_str(), "open_window", (char*)NULL);
			_exit(127);
		}
		close(err[1]);
		test::Watchdog watchdog(20, "open_window child");
		std::string output;
		char buffer[256];
		ssize_t n;
		while ((n = read(err[0], buffer, sizeof(buffer))) > 0)
			output.append(buffer, n);
		close(err[0]);
		int status = 0;
		waitpid(pid, &status, 0);
		ASSERT_TRUE(WIFEXITED(status)) << "the program must exit, not crash";
		EXPECT_EQ(WEXITSTATUS(status), 1);
		EXPECT_EQ(output, std::string("open_window: ") + c.expected + "\n");
	}
}

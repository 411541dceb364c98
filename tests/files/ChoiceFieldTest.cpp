// The choice field: it shows the current choice, opens a menu of the
// choices under itself, and picking one makes it current and sends its
// message with "index" to the window.
#include <gtest/gtest.h>

#include <DisplayTesting.h>
#include <View.h>

#include "../platform/interface/ControlsSupport.h"
#include "ChoiceField.h"

namespace {

constexpr uint32 kChosen = 'chsn';

}  // namespace

TEST(ChoiceField, PickingFromTheMenuSendsTheChoice)
{
	test::use_offscreen();
	test::Watchdog watchdog{30, "ChoiceField"};
	auto* window = new test::RecordingWindow(BRect(100, 100, 499, 299), "Choices");
	auto* field = new ChoiceField(BRect(10, 10, 260, 32), "volume", "Volume:", 60);
	for (const char* name : {"All volumes", "Projects", "Backup"}) {
		BMessage message(kChosen);
		message.AddString("name", name);
		field->AddChoice(name, message);
	}
	window->AddChild(field);
	window->Show();
	test::drain(window);
	window->Lock();
	EXPECT_EQ(field->Current(), 0) << "the first choice is current from the start";
	BPoint where = field->ConvertToScreen(BPoint(100, 10));
	window->Unlock();

	ASSERT_EQ(platform::testing::click(where), B_OK);
	ASSERT_NE(platform::testing::find_window("volume", 5000000), nullptr) << "the menu opened";
	ASSERT_EQ(platform::testing::press_key("Down"), B_OK);
	ASSERT_EQ(platform::testing::press_key("Down"), B_OK);
	ASSERT_EQ(platform::testing::press_key("Enter"), B_OK);
	BMessage chosen;
	ASSERT_TRUE(window->WaitFor(kChosen, 5000000, &chosen));
	int32 index = chosen.GetInt32("index", -1);
	ASSERT_GE(index, 1) << "a choice other than the current one";
	EXPECT_STREQ(chosen.GetString("name", ""), field->ChoiceText(index));
	test::drain(window);
	window->Lock();
	EXPECT_EQ(field->Current(), index);
	window->Unlock();
	test::quit(window);
}

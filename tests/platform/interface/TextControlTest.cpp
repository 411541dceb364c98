// Text controls: UTF-8 typing and deleting by whole graphemes, the
// editing keys, the mouse placing the caret and selecting, Enter, and the
// clipboard and primary selection.
#include <gtest/gtest.h>

#include <string>

#include <AppDefs.h>
#include <DisplayTesting.h>
#include <Message.h>
#include <TextControl.h>

#include "ControlsSupport.h"
#include "Display.h"

using namespace platform::testing;

namespace {

class TextControlTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		test::use_offscreen();
		window = new test::RecordingWindow(BRect(100, 100, 299, 199), "Text");
		field = new BTextControl(BRect(26, 5, 190, 25), NULL, NULL, "abc", NULL);
		second = new BTextControl(BRect(26, 30, 190, 50), NULL, NULL, "second", NULL);
		window->AddChild(field);
		window->AddChild(second);
	}
	void TearDown() override { test::quit(window); }
	void ShowFocused()
	{
		window->Show();
		window->Lock();
		field->MakeFocus(true);
		window->Unlock();
		test::drain(window);
	}
	std::string Text(BTextControl* control = NULL)
	{
		window->Lock();
		std::string text = (control != NULL ? control : field)->Text();
		window->Unlock();
		return text;
	}
	// A key as the display delivers it, with modifiers the injection API
	// has no name for.
	void Key(const char* bytes, uint32 modifiers = 0, int32 rawChar = 0)
	{
		BMessage key(B_KEY_DOWN);
		key.AddString("bytes", bytes);
		key.AddInt32("raw_char", rawChar != 0 ? rawChar : (uint8)bytes[0]);
		key.AddInt32("modifiers", (int32)modifiers);
		ASSERT_EQ(window->PostMessage(&key), B_OK);
		test::drain(window);
	}

	test::RecordingWindow* window = NULL;
	BTextControl* field = NULL;
	BTextControl* second = NULL;
	test::Watchdog watchdog{30, "TextControlTest"};
};

}  // namespace

TEST_F(TextControlTest, TypedUtf8GoesInAndBackspaceTakesWholeCodePoints)
{
	ShowFocused();
	// Keyboard focus selected the old text, so typing replaces it.
	ASSERT_EQ(type_text("Grün ✓"), B_OK);
	test::drain(window);
	EXPECT_EQ(Text(), "Grün ✓");

	const char* expected[] = {"Grün ", "Grün", "Grü", "Gr"};
	for (const char* after : expected) {
		ASSERT_EQ(press_key("Backspace"), B_OK);
		test::drain(window);
		EXPECT_EQ(Text(), after);
	}
	// Left twice from the end crosses "r" and "G" whole; Delete then takes
	// the first character.
	ASSERT_EQ(type_text("ü"), B_OK);
	ASSERT_EQ(press_key("Left"), B_OK);
	ASSERT_EQ(press_key("Left"), B_OK);
	ASSERT_EQ(press_key("Delete"), B_OK);
	test::drain(window);
	EXPECT_EQ(Text(), "Gü");
}

struct KeyPress {
	const char* bytes;
	uint32 modifiers;
	int32 rawChar;	// 0: the first byte
};

struct EditCase {
	const char* name;
	std::vector<KeyPress> keys;
	const char* typed;
	const char* expected;
};

TEST_F(TextControlTest, EditingKeys)
{
	const KeyPress home{"\x01", 0, 0}, end{"\x04", 0, 0}, left{"\x1c", 0, 0};
	const KeyPress shiftLeft{"\x1c", B_SHIFT_KEY, 0}, shiftHome{"\x01", B_SHIFT_KEY, 0};
	const EditCase cases[] = {
		{"home then type", {home}, "X", "Xabc"},
		{"end then type", {home, end}, "X", "abcX"},
		{"left, delete", {end, left, {"\x7f", 0, 0}}, "", "ab"},
		{"shift+left selects, typing replaces", {end, shiftLeft, shiftLeft}, "Z", "aZ"},
		{"shift+home then backspace", {left, shiftHome, {"\x08", 0, 0}}, "", "c"},
		{"ctrl+a as a letter selects all", {end, {"a", B_CONTROL_KEY, 0}}, "q", "q"},
		{"ctrl+a as a control byte", {end, {"\x01", B_CONTROL_KEY, 'a'}}, "q", "q"},
		{"ctrl+home is still home", {end, {"\x01", B_CONTROL_KEY, 0}}, "q", "qabc"},
		{"left collapses a selection", {end, shiftLeft, left}, "-", "ab-c"},
		{"backspace at the start does nothing", {home, {"\x08", 0, 0}}, "", "abc"},
		{"delete at the end does nothing", {end, {"\x7f", 0, 0}}, "", "abc"},
		{"other control keys type nothing", {end, {"b", B_CONTROL_KEY, 0}}, "", "abc"},
	};
	ShowFocused();
	for (const EditCase& c : cases) {
		SCOPED_TRACE(c.name);
		window->Lock();
		field->SetText("abc");
		window->Unlock();
		for (const KeyPress& key : c.keys)
			Key(key.bytes, key.modifiers, key.rawChar);
		if (c.typed[0] != '\0')
			Key(c.typed);
		EXPECT_EQ(Text(), c.expected);
	}
}

TEST_F(TextControlTest, ClickPlacesTheCaretAndDragSelects)
{
	window->Show();
	test::drain(window);
	BPoint left = test::screen_point(window, field, BPoint(2, 10));
	BPoint right = test::screen_point(window, field, BPoint(150, 10));
	ASSERT_EQ(click(left), B_OK);
	test::drain(window);
	ASSERT_EQ(type_text("X"), B_OK);
	test::drain(window);
	EXPECT_EQ(Text(), "Xabc") << "a click at the left edge puts the caret before the text";

	ASSERT_EQ(mouse_down(left), B_OK);
	ASSERT_EQ(mouse_move(right), B_OK);
	ASSERT_EQ(mouse_up(right), B_OK);
	test::drain(window);
	window->Lock();
	int32 start = -1, end = -1;
	field->GetSelection(&start, &end);
	window->Unlock();
	EXPECT_EQ(start, 0);
	EXPECT_EQ(end, 4);
	ASSERT_EQ(type_text("y"), B_OK);
	test::drain(window);
	EXPECT_EQ(Text(), "y");
}

TEST_F(TextControlTest, EnterSendsOnlyWithAMessageAndTabMovesOn)
{
	ShowFocused();
	ASSERT_EQ(press_key("Enter"), B_OK);
	test::drain(window);
	window->Lock();
	field->SetMessage(new BMessage('name'));
	window->Unlock();
	ASSERT_EQ(press_key("Enter"), B_OK);
	ASSERT_TRUE(window->WaitFor('name'));
	EXPECT_EQ(window->Count('name'), 1);

	ASSERT_EQ(press_key("Tab"), B_OK);
	ASSERT_EQ(type_text("2"), B_OK);
	test::drain(window);
	EXPECT_EQ(Text(), "abc");
	EXPECT_EQ(Text(second), "2") << "Tab reaches the next field and selects its text";
}

TEST_F(TextControlTest, SetTextReplacesAndNullClears)
{
	field->SetText("Hot");
	EXPECT_STREQ(field->Text(), "Hot");
	field->SetText(NULL);
	EXPECT_STREQ(field->Text(), "");
	EXPECT_EQ(field->TextLength(), 0);
	field->SetText("é");
	field->Select(1, 1);  // inside the two bytes of é
	int32 start, end;
	field->GetSelection(&start, &end);
	EXPECT_EQ(start, 0) << "selection offsets snap to code point starts";
	EXPECT_EQ(end, 0);
}

// Ctrl+C and Ctrl+X put the selection on the display's clipboard, Ctrl+V
// inserts it at the caret (line breaks as spaces); a drag selection becomes
// the primary selection, which the middle button pastes where it clicks.
TEST_F(TextControlTest, ClipboardAndPrimarySelection)
{
	ShowFocused();  // "abc", all selected
	Key("c", B_CONTROL_KEY);
	std::string clipboard;
	ASSERT_EQ(platform::Display::Current()->GetSelectionText(platform::Display::kClipboard,
		&clipboard), B_OK);
	EXPECT_EQ(clipboard, "abc");

	Key("\x18", B_CONTROL_KEY, 'x');  // Ctrl+X as the control character
	EXPECT_EQ(Text(), "");
	Key("v", B_CONTROL_KEY);
	Key("v", B_CONTROL_KEY);
	EXPECT_EQ(Text(), "abcabc");

	ASSERT_EQ(platform::Display::Current()->SetSelectionText(platform::Display::kClipboard,
		"two\nlines"), B_OK);
	Key("v", B_CONTROL_KEY);
	EXPECT_EQ(Text(), "abcabctwo lines");

	// Drag over the second field's text: it becomes the primary selection.
	BPoint from = test::screen_point(window, second, BPoint(2, 10));
	BPoint to = test::screen_point(window, second, BPoint(150, 10));
	ASSERT_EQ(mouse_down(from), B_OK);
	ASSERT_EQ(mouse_move(to), B_OK);
	ASSERT_EQ(mouse_up(to), B_OK);
	test::drain(window);
	std::string primary;
	ASSERT_EQ(platform::Display::Current()->GetSelectionText(platform::Display::kPrimary,
		&primary), B_OK);
	EXPECT_EQ(primary, "second");

	// The middle button at the first field's left end inserts it there.
	BPoint start = test::screen_point(window, field, BPoint(2, 10));
	ASSERT_EQ(mouse_down(start, B_TERTIARY_MOUSE_BUTTON), B_OK);
	ASSERT_EQ(mouse_up(start), B_OK);
	test::drain(window);
	EXPECT_EQ(Text(), "secondabcabctwo lines");
	EXPECT_EQ(Text(second), "second") << "the source keeps its text";
}

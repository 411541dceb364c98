// The clipboard and the primary selection between programs on an X server
// of the test's own: a text field in a child program and xclip, another
// client, on either side. Text copied with Ctrl+C is what xclip reads; what
// xclip offers pastes with Ctrl+V; a triple click makes the field's text
// the primary selection, and the middle button pastes another program's.
// The texts are UTF-8 beyond Latin-1, so they must travel as UTF8_STRING;
// a program that asks for or offers STRING gets or gives Latin-1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChildLines.h"
#include "PrivateX.h"
#include "TestEnvironment.h"

namespace {

const char* const kOurs = "Tr\xc3\xa8s urgent \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x94\xa5";
const char* const kTheirs = "\xc3\x9cn\xc3\xaf" "code \xe2\x9c\x93 \xe6\x9d\xb1\xe4\xba\xac";
// Inside the field: its left part, and right of the text's end.
const char* const kFieldX = "200";
const char* const kPastTheTextX = "480";
const char* const kFieldY = "125";

class ClipboardXTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (!x.IsPrivate())
			GTEST_SKIP() << "needs an Xvfb of its own (xvfb): the selections are the server's";
		if (test::run_quiet({"xclip", "-version"}) != 0)
			GTEST_SKIP() << "xclip is not installed";
		ASSERT_TRUE(field.Started());
		ASSERT_EQ(field.ReadLine(), "ready");
		// The window maps on its own time; a click lands once it is there.
		ASSERT_TRUE(test::wait_for([] {
			return test::command_output("xdotool search --name '^Text probe$'") != "";
		}));
	}

	// What another program reads from the selection now.
	static std::string Read(const char* selection)
	{
		return test::command_output(std::string("xclip -o -selection ") + selection
			+ " 2>/dev/null");
	}
	// xclip offering its standard input and staying to answer (-quiet
	// keeps it in the foreground, so it goes with the test; its chatter on
	// standard error is not wanted).
	static std::vector<std::string> Offer(const std::string& selection)
	{
		return {"sh", "-c", "exec xclip -i -quiet -selection " + selection + " 2>/dev/null"};
	}
	static void Click(const char* x, int button = 1, int repeat = 1)
	{
		ASSERT_EQ(test::run_quiet({"xdotool", "mousemove", x, kFieldY, "click", "--repeat",
					  std::to_string(repeat), "--delay", "60", std::to_string(button)}),
			0);
	}
	static void Keys(const char* keys)
	{
		ASSERT_EQ(test::run_quiet({"xdotool", "key", keys}), 0);
	}

	test::Watchdog watchdog{90, "ClipboardXTest"};
	test::PrivateX x;
	test::ChildLines field{{test::binary_path("tests/platform/interface/text_window"), kOurs}};
};

}  // namespace

TEST_F(ClipboardXTest, CopiedTextIsWhatAnotherProgramReads)
{
	Click(kFieldX);
	Keys("ctrl+a");
	Keys("ctrl+c");
	std::string read;
	EXPECT_TRUE(test::wait_for([&] { return (read = Read("clipboard")) == kOurs; }))
		<< "xclip read \"" << read << "\"";
	// STRING is Latin-1: what has no Latin-1 form becomes '?'.
	EXPECT_EQ(Read("clipboard -target STRING"), "Tr\xe8s urgent ?? ?");
	// Cut leaves the text on the clipboard and takes it from the field.
	Keys("ctrl+x");
	EXPECT_EQ(field.ReadUntil("text"), "text ");
	EXPECT_EQ(Read("clipboard"), kOurs);
}

TEST_F(ClipboardXTest, TextCopiedInAnotherProgramPastes)
{
	test::ChildLines owner(Offer("clipboard"), kTheirs, true);
	ASSERT_TRUE(owner.Started());
	ASSERT_TRUE(test::wait_for([] { return Read("clipboard") == kTheirs; }));
	Click(kFieldX);
	Keys("ctrl+a");
	Keys("ctrl+v");
	EXPECT_EQ(field.ReadUntil("text"), std::string("text ") + kTheirs);
}

// An older program that offers only Latin-1 (STRING) is asked for that.
TEST_F(ClipboardXTest, TextOfferedOnlyAsLatin1PastesAsUtf8)
{
	test::ChildLines owner(Offer("clipboard -target STRING"), "Z\xfcrich", true);
	ASSERT_TRUE(owner.Started());
	ASSERT_TRUE(test::wait_for([] { return Read("clipboard -target STRING") == "Z\xfcrich"; }));
	Click(kFieldX);
	Keys("ctrl+a");
	Keys("ctrl+v");
	EXPECT_EQ(field.ReadUntil("text"), "text Z\xc3\xbcrich");
}

TEST_F(ClipboardXTest, TripleClickMakesTheTextThePrimarySelection)
{
	Click(kFieldX, 1, 3);
	std::string read;
	EXPECT_TRUE(test::wait_for([&] { return (read = Read("primary")) == kOurs; }))
		<< "xclip read \"" << read << "\"";
}

TEST_F(ClipboardXTest, MiddleClickPastesAnotherProgramsPrimarySelection)
{
	test::ChildLines owner(Offer("primary"), kTheirs, true);
	ASSERT_TRUE(owner.Started());
	ASSERT_TRUE(test::wait_for([] { return Read("primary") == kTheirs; }));
	Click(kPastTheTextX, 2);
	EXPECT_EQ(field.ReadUntil("text"), std::string("text ") + kOurs + kTheirs);
}

// The clipboard and the primary selection on the native Wayland backend, in
// a real compositor (headless sway) with another program on the other end
// (wl-clipboard's wl-copy and wl-paste, run as the compositor's user): a
// text field's Ctrl+X / Ctrl+C reach wl-paste, wl-copy's text pastes with
// Ctrl+V, a triple click offers the primary selection and the middle button
// pastes it; UTF-8 arrives intact each way.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../../../huemark/helpers/ChildProcess.h"
#include "HeadlessSway.h"
#include "TestEnvironment.h"
#include "VirtualPointer.h"

namespace {

// Two, three and four bytes a character.
const std::string kFieldText = "Très urgent 日本 🔥";
const std::string kOtherText = "Ünïcode 東京 ✓";

class WaylandClipboardTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (access("/usr/bin/wl-copy", X_OK) != 0 || access("/usr/bin/wl-paste", X_OK) != 0)
			GTEST_SKIP() << "wl-clipboard is not installed (Debian package wl-clipboard)";
		fSway = std::make_unique<test::HeadlessSway>();
		if (!fSway->Running())
			GTEST_SKIP() << "no headless compositor: " << fSway->Why();
		fPointer = std::make_unique<test::VirtualPointer>(*fSway);
		ASSERT_TRUE(fPointer->Ready()) << fSway->Log();
		// A seat keyboard for the whole test (see WaylandBackendTest).
		fKeyboard = std::make_unique<test::ChildProcess>("/usr/bin/wtype",
			std::vector<std::string>{"-s", "600000", "-k", "F24"},
			std::vector<std::string>{fSway->WaylandDisplay()});
		ASSERT_TRUE(test::wait_for([&] {
			return fSway->Message("-t get_inputs").find("\"keyboard\"") != std::string::npos;
		}, 20)) << fSway->Log();
		if (getuid() == 0) {
			passwd* nobody = getpwnam("nobody");
			ASSERT_NE(nobody, nullptr);
			fAsCompositorUser = "setpriv --reuid=" + std::to_string(nobody->pw_uid) + " --regid="
				+ std::to_string(nobody->pw_gid) + " --clear-groups -- ";
		}
	}

	// Starts the field and clicks its left end until the click arrives,
	// so it is mapped, under the pointer and has the keyboard.
	std::unique_ptr<test::ChildProcess> StartField(const std::string& text)
	{
		auto field = std::make_unique<test::ChildProcess>(
			test::binary_path("tests/platform/display/wayland/wl_text_field"),
			std::vector<std::string>{text},
			std::vector<std::string>{fSway->WaylandDisplay(), "DISPLAY=", "HUEMARK_DISPLAY_BACKEND=wayland"});
		EXPECT_TRUE(field->WaitForOutput("ready", 20)) << field->Output() << fSway->Log();
		// A fixed-size window floats in the middle of the output.
		std::string tree = fSway->Message("-t get_tree");
		size_t name = tree.find("\"name\": \"Field\"");
		size_t rect = name == std::string::npos ? name : tree.rfind("\"rect\"", name);
		EXPECT_NE(rect, std::string::npos) << tree;
		if (rect == std::string::npos)
			return field;
		sscanf(tree.c_str() + rect, "\"rect\": { \"x\": %d, \"y\": %d, \"width\": %d", &fLeft, &fTop,
			&fWidth);
		bool clicked = false;
		for (int attempt = 0; attempt < 200 && !clicked; attempt++) {
			EXPECT_TRUE(fPointer->MoveTo(fLeft + 4, fTop + 20));
			EXPECT_TRUE(fPointer->MoveTo(fLeft + 3, fTop + 20));
			EXPECT_TRUE(fPointer->Do("click"));
			clicked = field->WaitForOutput("selection 0 0", 0.1);
		}
		EXPECT_TRUE(clicked) << field->Output() << tree;
		return field;
	}

	int Keys(const std::string& keys)
	{
		int code = -1;
		test::command_output(fSway->WaylandDisplay() + " wtype " + keys + " 2>&1", &code);
		return code;
	}

	// wl-copy / wl-paste as the compositor's user; "--primary" for the
	// primary selection.
	void Copy(const std::string& text, const std::string& options = "")
	{
		int code = -1;
		std::string said = test::command_output(fAsCompositorUser + "env " + fSway->WaylandDisplay()
			+ " wl-copy " + options + " -- '" + text + "' >/dev/null 2>&1", &code);
		EXPECT_EQ(code, 0) << said;
	}

	std::string Paste(const std::string& options = "")
	{
		return test::command_output(fAsCompositorUser + "env " + fSway->WaylandDisplay()
			+ " wl-paste --no-newline " + options + " 2>/dev/null");
	}

	// Waits until wl-paste gives `expected`; returns what it gave last.
	std::string WaitForPaste(const std::string& expected, const std::string& options = "")
	{
		std::string got;
		test::wait_for([&] { return (got = Paste(options)) == expected; }, 20);
		return got;
	}

	test::Watchdog fWatchdog{90, "Wayland clipboard test"};
	std::unique_ptr<test::HeadlessSway> fSway;
	std::unique_ptr<test::VirtualPointer> fPointer;
	std::unique_ptr<test::ChildProcess> fKeyboard;
	std::string fAsCompositorUser;
	int fLeft = 0, fTop = 0, fWidth = 0;
};

TEST_F(WaylandClipboardTest, CutCopyAndPasteGoThroughTheClipboardToAndFromOtherPrograms)
{
	auto field = StartField(kFieldText);
	ASSERT_FALSE(HasFailure());

	// Cut: the field empties and the other program reads its text.
	ASSERT_EQ(Keys("-M ctrl -k a -k x -m ctrl"), 0);
	ASSERT_TRUE(field->WaitForOutput("text \n", 20)) << field->Output();
	EXPECT_EQ(WaitForPaste(kFieldText), kFieldText);

	// Paste: another program's text arrives in the field.
	Copy(kOtherText);
	ASSERT_EQ(WaitForPaste(kOtherText), kOtherText);
	ASSERT_EQ(Keys("-M ctrl -k v -m ctrl"), 0);
	EXPECT_TRUE(field->WaitForOutput("text " + kOtherText + "\n", 20)) << field->Output();

	// Copy: the field's text replaces what the other program offered,
	// and the field keeps it.
	Copy("placeholder");
	ASSERT_EQ(WaitForPaste("placeholder"), "placeholder");
	ASSERT_EQ(Keys("-M ctrl -k a -k c -m ctrl"), 0);
	EXPECT_EQ(WaitForPaste(kOtherText), kOtherText);
	EXPECT_EQ(field->Output().find("text \n", field->Output().find(kOtherText)), std::string::npos)
		<< field->Output();
}

TEST_F(WaylandClipboardTest, ATripleClickOffersThePrimarySelectionAndTheMiddleButtonPastesIt)
{
	auto field = StartField(kFieldText);
	ASSERT_FALSE(HasFailure());

	ASSERT_TRUE(fPointer->Do("click"));
	ASSERT_TRUE(fPointer->Do("click"));
	ASSERT_TRUE(fPointer->Do("click"));
	ASSERT_TRUE(field->WaitForOutput("selection 0 " + std::to_string(kFieldText.size()), 20))
		<< field->Output();
	EXPECT_EQ(WaitForPaste(kFieldText, "--primary"), kFieldText);
	// The clipboard is another selection and stays as it was.
	EXPECT_NE(Paste(), kFieldText);

	// Another program's primary selection, pasted at the right end of the
	// field, past the text.
	Copy(kOtherText, "--primary");
	ASSERT_EQ(WaitForPaste(kOtherText, "--primary"), kOtherText);
	ASSERT_TRUE(fPointer->MoveTo(fLeft + fWidth - 5, fTop + 20));
	ASSERT_TRUE(fPointer->Do("middle"));
	EXPECT_TRUE(field->WaitForOutput("text " + kFieldText + kOtherText + "\n", 20)) << field->Output();
}

}  // namespace

// The whole program as a user meets it, on an X server: the real executable
// on real files, the pointer moved and clicked by xdotool, the result read
// back with getfattr. Also the file manager's way in: process_refs called
// in another process starts a new instance that gets the files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include <Node.h>
#include <TypeDatabase.h>

#include "TestEnvironment.h"
#include "helpers/ChildProcess.h"
#include "PrivateX.h"
#include "helpers/XProbe.h"

namespace {

const uint8 kWhite = 215;  // (255, 255, 255) in the system colour map

bool click_hot(test::XProbe& x, const test::XWindowBox& popup)
{
	int cx, cy;
	if (!x.WaitForColor(popup, 0xff0000, 5, &cx, &cy))
		return false;
	return test::xdotool("mousemove " + std::to_string(popup.x + cx + 40) + " "
		+ std::to_string(popup.y + cy) + " click 1");
}

std::vector<uint8> read_icon(const std::string& path, const char* name, type_code type, size_t size)
{
	std::vector<uint8> bytes(size);
	BNode node(path.c_str());
	ssize_t n = node.ReadAttr(name, type, 0, bytes.data(), size);
	bytes.resize(n > 0 ? n : 0);
	return bytes;
}

class EndToEndTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (access(test::binary_path("huemark/Huemark").c_str(), X_OK) != 0)
			GTEST_SKIP() << "the Huemark executable is not built";
		if (access("/usr/bin/getfattr", X_OK) != 0 || access("/usr/bin/xdotool", X_OK) != 0)
			GTEST_SKIP() << "getfattr or xdotool is not installed";
		if (fX.Display().empty())
			GTEST_SKIP() << "no X display: neither Xvfb nor DISPLAY is available";
		fProbe = new test::XProbe();
		if (!fProbe->Usable())
			GTEST_SKIP() << "cannot open X display " << fX.Display();
		test::xdotool("mousemove 500 400");

		fPlain = fDir.file("plain.txt");
		fOwnIcon = fDir.file("with icon");
		ASSERT_TRUE(test::write_file(fPlain, "some text\n"));
		ASSERT_TRUE(test::write_file(fOwnIcon, "data"));
		std::vector<uint8> large(1024, kWhite), mini(256, kWhite);
		large[0] = mini[0] = 255;  // a transparent corner must stay so
		BNode node(fOwnIcon.c_str());
		ASSERT_EQ(node.WriteAttr("BEOS:L:STD_ICON", 'ICON', 0, large.data(), large.size()), 1024);
		ASSERT_EQ(node.WriteAttr("BEOS:M:STD_ICON", 'MICN', 0, mini.data(), mini.size()), 256);
	}
	void TearDown() override { delete fProbe; }

	void ExpectLabelledHot()
	{
		for (const std::string& path : {fPlain, fOwnIcon}) {
			std::string dump = test::command_output(
				"getfattr -d -m - --absolute-names '" + path + "' 2>&1");
			EXPECT_NE(dump.find("user.META:label=\"Hot\""), std::string::npos) << dump;
			EXPECT_NE(dump.find("user.BEOS:L:STD_ICON="), std::string::npos) << dump;
			EXPECT_NE(dump.find("user.BEOS:M:STD_ICON="), std::string::npos) << dump;
		}
		// The own icon is tinted halfway to red, its backup is the original.
		std::vector<uint8> large = read_icon(fOwnIcon, "BEOS:L:STD_ICON", 'ICON', 1024);
		ASSERT_EQ(large.size(), 1024u);
		EXPECT_EQ(large[0], 255);
		EXPECT_NE(large[1], kWhite);
		std::vector<uint8> backup = read_icon(fOwnIcon, "HUEMARK:L:ICON_BKP", 'ICON', 1024);
		ASSERT_EQ(backup.size(), 1024u);
		EXPECT_EQ(backup[1], kWhite);
		std::string dump = test::command_output(
			"getfattr -d -m - --absolute-names '" + fOwnIcon + "' 2>&1");
		EXPECT_NE(dump.find("user.HUEMARK:L:ICON_BKP="), std::string::npos) << dump;
	}

	test::Watchdog fWatchdog{100, "end to end"};
	test::PrivateX fX;
	test::XProbe* fProbe = nullptr;
	test::TempDir fDir;
	std::string fPlain;
	std::string fOwnIcon;
};

}  // namespace

TEST_F(EndToEndTest, ClickingHotLabelsBothFilesAndEndsTheProgram)
{
	test::ChildProcess child(test::binary_path("huemark/Huemark"), {fPlain, fOwnIcon});
	ASSERT_TRUE(child.Started());
	test::XWindowBox popup;
	ASSERT_TRUE(fProbe->WaitForPopup(15, &popup)) << child.Output();
	// The menu opens at the pointer.
	EXPECT_LE(std::abs(popup.x - 500), 40);
	EXPECT_LE(std::abs(popup.y - 400), 40);

	ASSERT_TRUE(click_hot(*fProbe, popup));
	int code = -1;
	ASSERT_TRUE(child.Wait(20, &code)) << "still running after the click:\n" << child.Output();
	EXPECT_EQ(code, 0);
	std::string output = child.Output();
	EXPECT_NE(output.find("<add>\n"), std::string::npos) << output;
	EXPECT_NE(output.find("GOT ICON\n"), std::string::npos) << output;
	EXPECT_NE(output.find("NO ICON\n"), std::string::npos) << output;
	EXPECT_NE(output.find("</add>\n"), std::string::npos) << output;
	ExpectLabelledHot();
}

TEST_F(EndToEndTest, ProcessRefsInAnotherProcessStartsAnInstanceWithTheFiles)
{
	// The roster starts programs by signature from the per-user database,
	// which the program's first run would fill in; here it starts empty.
	std::string program = test::binary_path("huemark/Huemark");
	ASSERT_EQ(platform::TypeDatabase::Write("application/x-vnd.zendrik.huemark",
		platform::TypeDatabase::kAppPath, program.data(), program.size()), B_OK);

	test::ChildProcess host(test::binary_path("tests/huemark/huemark_refs_host"),
		{fPlain, fOwnIcon});
	ASSERT_TRUE(host.Started());
	// The host returns at once; the new instance opens the picker.
	ASSERT_TRUE(host.WaitForOutput("host done\n", 15)) << host.Output();
	test::XWindowBox popup;
	ASSERT_TRUE(fProbe->WaitForPopup(15, &popup)) << host.Output();
	ASSERT_TRUE(click_hot(*fProbe, popup));
	ASSERT_TRUE(fProbe->WaitUntilGone(popup.id, 15));

	// The instance inherited the host's output; it ends after labelling.
	ASSERT_TRUE(host.WaitForOutput("</add>\n", 20)) << host.Output();
	ASSERT_TRUE(host.Wait(20)) << host.Output();
	ExpectLabelledHot();

	std::string symbols = test::command_output("nm -D --defined-only '" + program + "' 2>&1");
	EXPECT_NE(symbols.find(" T process_refs\n"), std::string::npos)
		<< "process_refs is not exported under its plain name";
}

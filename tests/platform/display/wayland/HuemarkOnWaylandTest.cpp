// Huemark itself in a Wayland session (headless sway): the picker shows at
// the pointer where a person sees it, a click on "Hot" labels the file, and
// the settings window opens and the compositor's close ends the program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "../../../huemark/helpers/ChildProcess.h"
#include "HeadlessSway.h"
#include "Screen.h"
#include "TestEnvironment.h"
#include "VirtualPointer.h"

namespace {

constexpr uint32_t kHotRed = 0xff0000;

class HuemarkOnWaylandTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (access(test::binary_path("huemark/Huemark").c_str(), X_OK) != 0)
			GTEST_SKIP() << "the Huemark executable is not built";
		fSway = std::make_unique<test::HeadlessSway>();
		if (!fSway->Running())
			GTEST_SKIP() << "no headless compositor: " << fSway->Why();
		fPointer = std::make_unique<test::VirtualPointer>(*fSway);
		ASSERT_TRUE(fPointer->Ready()) << fSway->Log();
	}

	std::vector<std::string> WaylandOnly() const
	{
		return {fSway->WaylandDisplay(), "DISPLAY=", "HUEMARK_DISPLAY_BACKEND=wayland"};
	}

	test::Watchdog fWatchdog{90, "Huemark on Wayland"};
	std::unique_ptr<test::HeadlessSway> fSway;
	std::unique_ptr<test::VirtualPointer> fPointer;
	test::TempDir fDir;
};

TEST_F(HuemarkOnWaylandTest, ThePickerShowsAtThePointerAndAClickOnHotLabelsTheFile)
{
	std::string file = fDir.file("report.txt");
	ASSERT_TRUE(test::write_file(file, "text\n"));
	ASSERT_TRUE(fPointer->MoveTo(500, 400));
	test::ChildProcess huemark(test::binary_path("huemark/Huemark"), {file}, WaylandOnly());

	// Hot's red swatch, just below and right of the pointer, on the screen.
	int x = -1, y = -1;
	bool seen = test::wait_for([&] {
		test::ScreenShot shot = test::take_screenshot(*fSway);
		return shot.Valid() && shot.Find(kHotRed, 500, 400, 700, 600, &x, &y);
	});
	ASSERT_TRUE(seen) << "no red swatch under the pointer\n" << huemark.Output() << fSway->Log();
	// HUEMARK_SCREENSHOTS=DIR keeps what the compositor showed, for the
	// documentation's pictures.
	if (const char* keep = getenv("HUEMARK_SCREENSHOTS"))
		test::take_screenshot(*fSway, std::string(keep) + "/wayland-picker.png");

	ASSERT_TRUE(fPointer->MoveTo(x + 40, y));
	ASSERT_TRUE(fPointer->Do("click"));
	int code = -1;
	ASSERT_TRUE(huemark.Wait(20, &code)) << huemark.Output();
	EXPECT_EQ(code, 0) << huemark.Output();
	// The label is a C string: its bytes and the terminating NUL.
	std::string label = test::command_output(
		"getfattr --absolute-names --only-values -n user.META:label '" + file + "' 2>&1");
	EXPECT_EQ(label, std::string("Hot", 4));
}

TEST_F(HuemarkOnWaylandTest, TheSettingsWindowOpensAndTheCompositorsCloseEndsTheProgram)
{
	test::ChildProcess huemark(test::binary_path("huemark/Huemark"), {}, WaylandOnly());
	bool listed = test::wait_for([&] {
		return fSway->Message("-t get_tree").find("\"name\": \"Labels\"") != std::string::npos;
	});
	ASSERT_TRUE(listed) << huemark.Output() << fSway->Log();

	std::string said = fSway->Message("'[title=\"Labels\"] kill'");
	int code = -1;
	ASSERT_TRUE(huemark.Wait(20, &code)) << said << huemark.Output();
	EXPECT_EQ(code, 0) << huemark.Output();
}

}  // namespace

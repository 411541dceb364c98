// The indexer window's drawing on the offscreen display, pixel by pixel:
// button labels keep clear of their borders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <Button.h>
#include <DisplayTesting.h>

#include "IndexerTestSupport.h"
#include "VolumeIndexWindow.h"
#include "VolumeRow.h"

using namespace platform::testing;

namespace {

class VolumeWindowDrawingTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		use_offscreen_display();
		window = new VolumeIndexWindow();
		window->Show();
		shown = find_window("Volumes");
		ASSERT_NE(shown, nullptr);
		ASSERT_TRUE(window->Lock());
		window->UpdateIfNeeded();
		window->Unlock();
		wait_for_new_frame(shown, 200000);
		ASSERT_TRUE(copy_pixels(shown, &pixels, &width, &height));
	}
	void TearDown() override
	{
		if (window != NULL) {
			window->Lock();
			window->Quit();
			wait_window_closed("Volumes");
		}
	}
	uint32 At(int32 x, int32 y) const { return pixels[(size_t)y * width + x]; }

	test::Watchdog watchdog{60, "VolumeWindowDrawingTest"};
	VolumeIndexWindow* window = NULL;
	platform::DisplayWindow* shown = NULL;
	std::vector<uint32> pixels;
	int32 width = 0, height = 0;
};

}  // namespace

// Every button of the window, row buttons and the bar's: the label's ink
// stays off the column just inside the bevel on both sides.
TEST_F(VolumeWindowDrawingTest, ButtonLabelsKeepClearOfTheirBorders)
{
	ASSERT_TRUE(window->Lock());
	std::vector<std::pair<std::string, BRect>> buttons;
	std::vector<BView*> pending;
	for (int32 i = 0; i < window->CountChildren(); i++)
		pending.push_back(window->ChildAt(i));
	while (!pending.empty()) {
		BView* view = pending.back();
		pending.pop_back();
		if (view == NULL)
			continue;
		if (BButton* button = dynamic_cast<BButton*>(view)) {
			if (!button->IsHidden())
				buttons.emplace_back(button->Label(), button->ConvertToScreen(button->Bounds())
					.OffsetByCopy(-window->Frame().left, -window->Frame().top));
		}
		for (int32 i = 0; i < view->CountChildren(); i++)
			pending.push_back(view->ChildAt(i));
	}
	window->Unlock();
	ASSERT_GE(buttons.size(), 2u) << "Help and Reindex All at least";
	bool sawReindexAll = false;
	for (const auto& [label, frame] : buttons) {
		sawReindexAll |= label == "Reindex All";
		// The outline is the frame's edge, the bevel the column inside it;
		// the next column in is air.
		int32 left = (int32)frame.left + 2, right = (int32)frame.right - 2;
		uint32 face = At(left, (int32)frame.top + 3);
		for (int32 y = (int32)frame.top + 3; y <= (int32)frame.bottom - 3; y++) {
			ASSERT_EQ(At(left, y), face) << "\"" << label << "\" touches its left border at row " << y;
			ASSERT_EQ(At(right, y), face) << "\"" << label << "\" touches its right border at row " << y;
		}
	}
	EXPECT_TRUE(sawReindexAll);
}

// Slot names with and without settings, and the colour of a name.
#include "LabelPalette.h"

#include "EngineTestSupport.h"

namespace {

TEST(LabelPaletteTest, AbsentOrMistypedNamesTakeTheDefaults)
{
	BMessage empty;
	const char* defaults[] = {"Essential", "Hot", "In Progress", "Cool", "Personal",
		"Project 1", "Project 2"};
	for (int slot = 1; slot <= kLabelSlotCount; slot++)
		EXPECT_STREQ(label_slot_name(&empty, slot), defaults[slot - 1]);
	EXPECT_STREQ(label_slot_name(nullptr, 3), "In Progress");

	BMessage mistyped;
	mistyped.AddInt32("label2", 7);
	EXPECT_STREQ(label_slot_name(&mistyped, 2), "Hot");

	rgb_color colour = {1, 2, 3, 4};
	EXPECT_TRUE(label_color_for_name(&empty, "Cool", &colour));
	EXPECT_EQ(colour, LightBlue);
}

TEST(LabelPaletteTest, ColourOfANameFollowsTheSettings)
{
	BMessage settings;
	settings.AddString("label1", "Work");
	settings.AddString("label2", "");
	settings.AddString("label3", "Work");
	settings.AddString("label4", "Caf\xC3\xA9 \xE2\x98\x95");
	rgb_color colour = {1, 2, 3, 4};

	// The highest of several equal names wins.
	ASSERT_TRUE(label_color_for_name(&settings, "Work", &colour));
	EXPECT_EQ(colour, Lavender);
	// An empty name is a name, not a missing one.
	EXPECT_STREQ(label_slot_name(&settings, 2), "");
	ASSERT_TRUE(label_color_for_name(&settings, "", &colour));
	EXPECT_EQ(colour, Red);
	ASSERT_TRUE(label_color_for_name(&settings, "Caf\xC3\xA9 \xE2\x98\x95", &colour));
	EXPECT_EQ(colour, LightBlue);
	// Byte for byte and case-sensitive; renamed defaults no longer match.
	colour = {1, 2, 3, 4};
	EXPECT_FALSE(label_color_for_name(&settings, "work", &colour));
	EXPECT_FALSE(label_color_for_name(&settings, "Hot", &colour));
	EXPECT_FALSE(label_color_for_name(&settings, "Cafe \xE2\x98\x95", &colour));
	EXPECT_EQ(colour, make_color(1, 2, 3, 4));
	// Unnamed slots still answer to their defaults.
	ASSERT_TRUE(label_color_for_name(&settings, "Project 2", &colour));
	EXPECT_EQ(colour, Black);
}

TEST(LabelPaletteTest, SlotTable)
{
	const rgb_color colours[] = {{255, 163, 0, 255}, {255, 0, 0, 255}, {193, 122, 255, 255},
		{64, 162, 255, 255}, {49, 61, 225, 255}, {0, 167, 0, 255}, {0, 0, 0, 255}};
	for (int slot = 1; slot <= kLabelSlotCount; slot++) {
		EXPECT_EQ(label_slot_color(slot), colours[slot - 1]);
		EXPECT_EQ(std::string(label_slot_key(slot)), "label" + std::to_string(slot));
		EXPECT_EQ(std::string(label_slot_box_key(slot)), "box" + std::to_string(slot));
	}
}

}  // namespace

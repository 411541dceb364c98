// The seven label slots: their fixed colours, the default names, and the
// names the user gave them in the settings message.
#pragma once

#include <GraphicsDefs.h>

class BMessage;

inline constexpr int kLabelSlotCount = 7;

extern const rgb_color Orange;
extern const rgb_color Red;
extern const rgb_color Lavender;
extern const rgb_color LightBlue;
extern const rgb_color Blue;
extern const rgb_color Green;
extern const rgb_color Black;

// Slots are numbered 1 to 7; these return the slot's colour, its key in the
// settings ("label1" … "label7"), the name the settings window starts with
// ("Essential", "Hot", …) and its swatch field ("box1" … "box7").
rgb_color label_slot_color(int slot);
const char* label_slot_key(int slot);
const char* label_slot_default_name(int slot);
const char* label_slot_box_key(int slot);

// The slot's name from the settings ("labelN", index 0). A slot whose name
// field is absent or not a string takes its default name, so a first run
// offers and matches "Essential", "Hot", … An empty string stays empty.
const char* label_slot_name(const BMessage* settings, int slot);

// The colour of the slot whose name equals `name` byte for byte; every
// match sets the colour, so among equal names the highest slot wins.
// False, with `color` untouched, when no slot carries that name.
bool label_color_for_name(const BMessage* settings, const char* name, rgb_color* color);

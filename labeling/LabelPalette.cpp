// The palette table and the lookups by slot and by name.
#include "LabelPalette.h"

#include <Message.h>

#include <cstring>

const rgb_color Orange = {255, 163, 0, 255};
const rgb_color Red = {255, 0, 0, 255};
const rgb_color Lavender = {193, 122, 255, 255};
const rgb_color LightBlue = {64, 162, 255, 255};
const rgb_color Blue = {49, 61, 225, 255};
const rgb_color Green = {0, 167, 0, 255};
const rgb_color Black = {0, 0, 0, 255};

namespace {

struct LabelSlot {
	const char* key;
	const char* boxKey;
	const rgb_color* color;
	const char* defaultName;
};

const LabelSlot kSlots[kLabelSlotCount] = {
	{"label1", "box1", &Orange, "Essential"},
	{"label2", "box2", &Red, "Hot"},
	{"label3", "box3", &Lavender, "In Progress"},
	{"label4", "box4", &LightBlue, "Cool"},
	{"label5", "box5", &Blue, "Personal"},
	{"label6", "box6", &Green, "Project 1"},
	{"label7", "box7", &Black, "Project 2"},
};

// Out-of-range slots fall back to the first, so a caller's off-by-one
// shows up as a wrong colour rather than a crash.
const LabelSlot&
slot_at(int slot)
{
	if (slot < 1 || slot > kLabelSlotCount)
		slot = 1;
	return kSlots[slot - 1];
}

}  // namespace

rgb_color
label_slot_color(int slot)
{
	return *slot_at(slot).color;
}

const char*
label_slot_key(int slot)
{
	return slot_at(slot).key;
}

const char*
label_slot_default_name(int slot)
{
	return slot_at(slot).defaultName;
}

const char*
label_slot_box_key(int slot)
{
	return slot_at(slot).boxKey;
}

const char*
label_slot_name(const BMessage* settings, int slot)
{
	const char* name = nullptr;
	if (settings != nullptr && settings->FindString(label_slot_key(slot), 0, &name) == B_OK
		&& name != nullptr)
		return name;
	return label_slot_default_name(slot);
}

bool
label_color_for_name(const BMessage* settings, const char* name, rgb_color* color)
{
	if (name == nullptr)
		return false;
	bool found = false;
	for (int slot = 1; slot <= kLabelSlotCount; slot++) {
		if (strcmp(label_slot_name(settings, slot), name) == 0) {
			*color = label_slot_color(slot);
			found = true;
		}
	}
	return found;
}

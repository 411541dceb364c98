// The pieces of the label picker that do not need the application object:
// building the pop-up menu from the settings and carrying out the text of
// the chosen item. Huemark::ProcessRefs strings them together around the
// blocking BPopUpMenu::Go.
#pragma once

#include <SupportDefs.h>

class BMessage;
class BPopUpMenu;
class LabelRunReport;

// The texts of the two fixed items. The ellipsis is the single character
// U+2026, not three full stops.
#define PICKER_NO_LABEL "no label"
#define PICKER_SETTINGS "settings\xE2\x80\xA6"

// "no label", a separator, one IconMenuItem per label slot with a square of
// the slot's colour and the name stored in `settings`, a separator and
// "settings…". The caller owns the menu.
BPopUpMenu* make_label_menu(const BMessage* settings);

// Loads the main settings file into `settings` the way the picker does:
// an unopenable file prints "file.SetTo() " and the explanation line and
// leaves the message empty. Also reads both options (true when absent).
void load_picker_settings(BMessage* settings, bool* doTint, bool* doModify);

enum picker_outcome {
	PICKER_OPEN_SETTINGS,
	PICKER_REMOVED,
	PICKER_ADDED,
};

// Carries out the chosen item's text, compared byte for byte with the two
// fixed texts: "settings…" touches nothing, "no label" removes the labels,
// any other text applies that label. Prints the bracketing trace lines.
// `report`, when given, learns of each file done and each file that failed.
picker_outcome carry_out_choice(const char* chosen, BMessage* refs, bool doTint,
	bool doModify, BMessage* settings, LabelRunReport* report = nullptr);

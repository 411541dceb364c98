// The seven labels as huelabel sees them: the settings loaded the way the
// picker loads them, a label named on the command line matched to its slot,
// and the `names` command.
#pragma once

#include <string>

#include <Message.h>

#include "CommandLine.h"

struct LabelSettings {
	BMessage message;
	bool doTint = true;
	bool doModify = true;
};

// Loads the settings file. A missing file is the first run and says
// nothing; with `trace` the failure is printed as the picker prints it.
void load_label_settings(LabelSettings* settings, bool trace);

// The slot (1–7) that `text` names: its number, or the slot's current name
// compared without regard to ASCII case (the first slot wins). 0 when none
// does.
int find_label_slot(const BMessage& settings, const std::string& text);

// "unknown label 'X'; the labels are: 1 Essential, 2 Hot, …"
std::string unknown_label_error(const BMessage& settings, const std::string& text);

// The slot's colour as "#rrggbb".
std::string label_color_text(int slot);

int run_names(const Options& options);

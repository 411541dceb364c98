// The terminal menu's items, keys and drawing.
#include "TerminalMenu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <Message.h>

#include "LabelPalette.h"
#include "LabelPicker.h"

TerminalMenu::TerminalMenu(const BMessage* settings, bool trueColor)
	:
	fTrueColor(trueColor)
{
	TerminalMenuItem noLabel;
	noLabel.text = PICKER_NO_LABEL;
	noLabel.digit = 0;
	fItems.push_back(noLabel);
	fItems.push_back({"", true});
	for (int slot = 1; slot <= kLabelSlotCount; slot++) {
		TerminalMenuItem item;
		item.text = label_slot_name(settings, slot);
		item.swatch = true;
		item.color = label_slot_color(slot);
		item.digit = slot;
		fItems.push_back(item);
	}
	fItems.push_back({"", true});
	TerminalMenuItem settingsItem;
	settingsItem.text = PICKER_SETTINGS;
	fItems.push_back(settingsItem);
}

void TerminalMenu::Move(int step)
{
	int count = static_cast<int>(fItems.size());
	int at = fSelected;
	do {
		at = (at + step + count) % count;
	} while (fItems[at].separator);
	fSelected = at;
}

TerminalMenu::Outcome TerminalMenu::HandleKey(TerminalKey key, int digit)
{
	switch (key) {
		case TerminalKey::kUp:
			Move(-1);
			return kGoOn;
		case TerminalKey::kDown:
			Move(1);
			return kGoOn;
		case TerminalKey::kDigit:
			if (digit < 0)
				return kGoOn;
			for (size_t i = 0; i < fItems.size(); i++) {
				if (fItems[i].digit == digit)
					fSelected = static_cast<int>(i);
			}
			return kGoOn;
		case TerminalKey::kEnter:
			return kChosen;
		case TerminalKey::kEscape:
		case TerminalKey::kClosed:
			return kDismissed;
		case TerminalKey::kOther:
			return kGoOn;
	}
	return kGoOn;
}

std::string TerminalMenu::Swatch(rgb_color color) const
{
	char text[64];
	if (fTrueColor) {
		snprintf(text, sizeof text, "\033[48;2;%d;%d;%dm  \033[0m", color.red, color.green,
			color.blue);
	} else {
		// The nearest entry of the 6×6×6 cube (levels 0, 95, 135, 175, 215, 255).
		auto level = [](uint8 v) { return v < 48 ? 0 : v < 115 ? 1 : (v - 35) / 40; };
		snprintf(text, sizeof text, "\033[48;5;%dm  \033[0m",
			16 + 36 * level(color.red) + 6 * level(color.green) + level(color.blue));
	}
	return text;
}

std::vector<std::string> TerminalMenu::Render() const
{
	std::vector<std::string> lines;
	for (size_t i = 0; i < fItems.size(); i++) {
		const TerminalMenuItem& item = fItems[i];
		if (item.separator) {
			lines.push_back("    \xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80"
				"\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80");
			continue;
		}
		std::string line = item.digit >= 0 ? "  " + std::to_string(item.digit) + " " : "    ";
		line += item.swatch ? Swatch(item.color) + " " : "   ";
		bool selected = static_cast<int>(i) == fSelected;
		line += (selected ? "\033[7m " : " ") + item.text + (selected ? " \033[0m" : " ");
		lines.push_back(line);
	}
	return lines;
}

bool terminal_has_true_color()
{
	const char* colorTerm = getenv("COLORTERM");
	return colorTerm != NULL
		&& (strcmp(colorTerm, "truecolor") == 0 || strcmp(colorTerm, "24bit") == 0);
}

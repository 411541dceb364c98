// The label picker's menu as text for a terminal: the pop-up's items in the
// pop-up's order ("no label", the seven labels with colour swatches,
// "settings…", separators between), which one is selected, and what a key
// does. Knows nothing of the terminal itself (TerminalSession).
#pragma once

#include <string>
#include <vector>

#include <GraphicsDefs.h>

#include "TerminalSession.h"

class BMessage;

struct TerminalMenuItem {
	std::string text;       // the item's text, as the pop-up's item has it
	bool separator = false;
	bool swatch = false;    // a label slot: shows its colour
	rgb_color color = {0, 0, 0, 255};
	int digit = -1;         // the digit that selects it (0 no label, 1-7 the slots)
};

class TerminalMenu {
public:
	// `trueColor`: 24-bit colour escapes; otherwise the 256-colour palette.
	TerminalMenu(const BMessage* settings, bool trueColor);

	const std::vector<TerminalMenuItem>& Items() const { return fItems; }
	int Selected() const { return fSelected; }

	enum Outcome { kGoOn, kChosen, kDismissed };
	// Moves the selection or ends the menu.
	Outcome HandleKey(TerminalKey key, int digit);
	// The text of the chosen item (after kChosen).
	const std::string& ChosenText() const { return fItems[fSelected].text; }

	// The whole menu as lines (no trailing newline on the last), the
	// selected line in reverse video.
	std::vector<std::string> Render() const;
	// The escape sequence that paints a two-cell swatch.
	std::string Swatch(rgb_color color) const;

private:
	void Move(int step);

	std::vector<TerminalMenuItem> fItems;
	int fSelected = 0;
	bool fTrueColor;
};

// True when COLORTERM says the terminal takes 24-bit colour.
bool terminal_has_true_color();

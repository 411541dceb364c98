// Choosing between the pop-up and the terminal menu, and running the
// terminal menu over the files.
#include "TerminalPicker.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include <Message.h>
#include <Path.h>
#include <Screen.h>

#include "LabelPicker.h"
#include "Settings.h"
#include "TerminalMenu.h"
#include "TerminalSession.h"

namespace {

std::string settings_location()
{
	BPath path;
	return settings_file_path(&path) == B_OK ? path.Path() : "~/.config/Tovarra/Huemark";
}

// Draws the menu, and redraws it in place after each key.
void draw(TerminalSession& terminal, const TerminalMenu& menu, bool again)
{
	std::vector<std::string> lines = menu.Render();
	std::string text;
	if (again)
		text += "\r\033[" + std::to_string(lines.size() - 1) + "A";
	for (size_t i = 0; i < lines.size(); i++) {
		text += "\r\033[2K" + lines[i];
		if (i + 1 < lines.size())
			text += "\r\n";
	}
	terminal.Write(text);
}

// Takes the drawn menu off the screen again.
void erase(TerminalSession& terminal, const TerminalMenu& menu)
{
	size_t count = menu.Render().size();
	terminal.Write("\r\033[" + std::to_string(count - 1) + "A\033[J");
}

}  // namespace

bool pick_in_terminal_without_display(BMessage* refs, LabelRunReport* report)
{
	std::string why;
	if (BScreen::DisplayAvailable(&why))
		return false;
	if (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1) {
		fprintf(stderr, "Huemark: %s\n"
			"To label from the pop-up, set DISPLAY to an X server; "
			"without a display, use huelabel set LABEL FILE... (see huelabel --help).\n",
			why.c_str());
		fflush(stdout);
		exit(1);
	}

	BMessage settings;
	bool doTint;
	bool doModify;
	load_picker_settings(&settings, &doTint, &doModify);
	fflush(stdout);

	std::string chosen;
	{
		TerminalSession terminal;
		if (!terminal.IsOpen()) {
			fprintf(stderr, "Huemark: %s, and the terminal can't show the menu; "
				"use huelabel set LABEL FILE... instead.\n", why.c_str());
			fflush(stdout);
			exit(1);
		}
		TerminalMenu menu(&settings, terminal_has_true_color());
		terminal.Write("Label the files (arrows or 0-7, Enter; Escape or q leaves them):\r\n");
		draw(terminal, menu, false);
		TerminalMenu::Outcome outcome = TerminalMenu::kGoOn;
		while (outcome == TerminalMenu::kGoOn) {
			int digit = -1;
			TerminalKey key = terminal.ReadKey(&digit);
			outcome = menu.HandleKey(key, digit);
			if (outcome == TerminalMenu::kGoOn)
				draw(terminal, menu, true);
		}
		erase(terminal, menu);
		terminal.Write("\r\033[1A\033[2K");
		if (outcome == TerminalMenu::kChosen)
			chosen = menu.ChosenText();
		else
			return true;
		// The session ends here: the terminal is back in its own mode
		// before the engine prints its trace.
	}

	if (chosen == PICKER_SETTINGS) {
		fprintf(stderr, "Huemark: the settings window needs a display. `huelabel names` "
			"lists the labels; they are kept in %s.\n", settings_location().c_str());
		return true;
	}
	carry_out_choice(chosen.c_str(), refs, doTint, doModify, &settings, report);
	return true;
}

void require_display_for_settings()
{
	std::string why;
	if (BScreen::DisplayAvailable(&why))
		return;
	fprintf(stderr, "Huemark: the settings window needs a display (%s).\n"
		"Without one, use huelabel: `huelabel names` lists the labels, "
		"`huelabel set LABEL FILE...` labels files.\n", why.c_str());
	fflush(stdout);
	exit(1);
}

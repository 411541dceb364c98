// The label picker without a display: when no display can be opened and
// the program runs in a terminal, the same menu is shown there and the
// choice carried out by the same engine with the same trace. Without a
// terminal either, the error says what to do instead.
#pragma once

class BMessage;
class LabelRunReport;

// Called by the picker before it opens the pop-up. False when a display is
// there (the pop-up goes on as usual); true when the files were handled in
// the terminal. "settings…" there opens nothing (the window needs a
// display): it says where the names live and changes no file. Without
// display and terminal it prints what to do and ends the process with
// status 1. The run's failures go to `report`.
bool pick_in_terminal_without_display(BMessage* refs, LabelRunReport* report);

// For the start without files: returns when the settings window can open;
// otherwise prints that the window needs a display, points to huelabel and
// ends the process with status 1.
void require_display_for_settings();

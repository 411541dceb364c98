// The label picker: a pop-up menu at the pointer whose choice is carried out
// on the files of a refs message.
#include "LabelPicker.h"

#include <cstdio>
#include <cstring>

#include <Bitmap.h>
#include <Errors.h>
#include <Message.h>
#include <MenuItem.h>
#include <PopUpMenu.h>
#include <String.h>
#include <SupportDefs.h>

#include "AddLabel.h"
#include "ErrorCheck.h"
#include "FailureSummary.h"
#include "Huemark.h"
#include "IconColoring.h"
#include "IconMenuItem.h"
#include "LabelPalette.h"
#include "RemoveLabel.h"
#include "RunReport.h"
#include "Settings.h"
#include "TerminalPicker.h"
#include "mouseWin.h"

void
load_picker_settings(BMessage* settings, bool* doTint, bool* doModify)
{
	status_t openStatus = load_settings_file(settings);
	if (openStatus != B_OK)
		error_check("file.SetTo() ", openStatus);
	*doModify = settings_do_modify(settings);
	*doTint = settings_do_tint(settings);
}

BPopUpMenu*
make_label_menu(const BMessage* settings)
{
	BPopUpMenu* menu = new BPopUpMenu("templates");
	menu->AddItem(new BMenuItem(PICKER_NO_LABEL, NULL));
	menu->AddSeparatorItem();

	// One bitmap painted once per slot; every item copies it at once. A new
	// bitmap starts all zero, so no byte is the transparent index and each
	// square comes out solid.
	BBitmap square(BRect(0, 0, 15, 15), B_CMAP8, false, false);
	for (int32 i = 0; i < 7; i++) {
		color_icon((unsigned char*)square.Bits(), square.BitsLength(),
			label_slot_color(i + 1));
		menu->AddItem(new IconMenuItem(label_slot_name(settings, i + 1), NULL, 0, 0,
			&square));
	}

	menu->AddSeparatorItem();
	menu->AddItem(new BMenuItem(PICKER_SETTINGS, NULL));
	return menu;
}

picker_outcome
carry_out_choice(const char* chosen, BMessage* refs, bool doTint, bool doModify,
	BMessage* settings, LabelRunReport* report)
{
	if (strcmp(chosen, PICKER_SETTINGS) == 0)
		return PICKER_OPEN_SETTINGS;

	if (strcmp(chosen, PICKER_NO_LABEL) == 0) {
		printf("<remove>\n");
		RemoveLabel(refs, doModify, report);
		printf("</remove>\n");
		return PICKER_REMOVED;
	}

	BString label(chosen);
	printf("<add>\n");
	AddLabel(refs, &label, doTint, doModify, settings, report);
	printf("</add>\n");
	return PICKER_ADDED;
}

void
Huemark::ProcessRefs(BMessage* refs)
{
	// The files of the command line that were not found count as failed
	// files of this run; they are the report's first lines.
	LabelRunReport report;
	for (const std::string& path : fMissingFiles)
		report.Fail(path, status_text(B_ENTRY_NOT_FOUND));
	fMissingFiles.clear();

	// Without a display: the same menu in the terminal (TerminalPicker.cpp),
	// the same engine and the same report.
	if (pick_in_terminal_without_display(refs, &report)) {
		print_failure_summary(stderr, "Huemark", report);
		fFailedFiles += (int32)report.Failures().size();
		return;
	}

	BMessage settings;
	bool doTint;
	bool doModify;
	load_picker_settings(&settings, &doTint, &doModify);
	BPopUpMenu* menu = make_label_menu(&settings);

	// Where the pointer is, read straight from the display: the throw-away
	// mouseWin would give the same point at the cost of a whole window.
	BPoint where = pointer_on_screen();

	BMenuItem* item = menu->Go(where, false, true, false);
	if (item == NULL) {
		delete menu;
		return;
	}
	// The menu and its items go before the files are touched; only the
	// copied text is used from here on.
	BString chosen(item->Label());
	delete menu;

	if (carry_out_choice(chosen.String(), refs, doTint, doModify, &settings, &report)
			== PICKER_OPEN_SETTINGS) {
		fArgvReceived = false;
		fRefsReceived = false;
		return;
	}
	// After the trace, the files that failed, for the user and for the
	// scripts that read the exit status.
	print_failure_summary(stderr, "Huemark", report);
	fFailedFiles += (int32)report.Failures().size();
}

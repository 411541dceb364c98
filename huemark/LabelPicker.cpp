// The label picker: a pop-up menu at the pointer whose choice is carried out
// on the files of a refs message.
#include "LabelPicker.h"

#include <cstdio>
#include <cstring>

#include <Bitmap.h>
#include <Message.h>
#include <MenuItem.h>
#include <PopUpMenu.h>
#include <String.h>
#include <SupportDefs.h>

#include "AddLabel.h"
#include "ErrorCheck.h"
#include "Huemark.h"
#include "IconColoring.h"
#include "IconMenuItem.h"
#include "LabelPalette.h"
#include "RemoveLabel.h"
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
	BMessage* settings)
{
	if (strcmp(chosen, PICKER_SETTINGS) == 0)
		return PICKER_OPEN_SETTINGS;

	if (strcmp(chosen, PICKER_NO_LABEL) == 0) {
		printf("<remove>\n");
		RemoveLabel(refs, doModify);
		printf("</remove>\n");
		return PICKER_REMOVED;
	}

	BString label(chosen);
	printf("<add>\n");
	AddLabel(refs, &label, doTint, doModify, settings);
	printf("</add>\n");
	return PICKER_ADDED;
}

void
Huemark::ProcessRefs(BMessage* refs)
{
	// Without a display: the same menu in the terminal (TerminalPicker.cpp).
	if (pick_in_terminal_without_display(refs))
		return;

	BMessage settings;
	bool doTint;
	bool doModify;
	load_picker_settings(&settings, &doTint, &doModify);
	BPopUpMenu* menu = make_label_menu(&settings);

	BPoint where;
	delete new mouseWin(&where);

	BMenuItem* item = menu->Go(where, false, true, false);
	if (item == NULL) {
		delete menu;
		return;
	}
	// The menu and its items go before the files are touched; only the
	// copied text is used from here on.
	BString chosen(item->Label());
	delete menu;

	if (carry_out_choice(chosen.String(), refs, doTint, doModify, &settings)
			== PICKER_OPEN_SETTINGS) {
		fArgvReceived = false;
		fRefsReceived = false;
	}
}

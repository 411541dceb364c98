// Pop-up menus: opening one at a point and waiting for the choice.
#include "PopUpMenu.h"

#include <MenuTracker.h>

#include <cstdio>

BPopUpMenu::BPopUpMenu(const char* name, bool radioMode, bool labelFromMarked, menu_layout layout)
	:
	BMenu(name, layout),
	fAutoDestruct(false),
	fOpenTracker(NULL)
{
	SetRadioMode(radioMode);
	SetLabelFromMarked(labelFromMarked);
}

BPopUpMenu::~BPopUpMenu()
{
}

bool BPopUpMenu::IsOpen() const
{
	return fOpenTracker != NULL;
}

BMenuItem* BPopUpMenu::Go(BPoint where, bool deliversMessage, bool openAnyway, bool asynchronous)
{
	if (fOpenTracker != NULL || Window() != NULL)
		return NULL;
	platform::MenuTracker* tracker
		= new platform::MenuTracker(this, deliversMessage, asynchronous);
	fOpenTracker = tracker;
	if (tracker->Open(where) != B_OK) {
		fOpenTracker = NULL;
		delete tracker;
		return NULL;
	}
	if (asynchronous)
		return NULL;
	// The caller's trace so far leaves before the user is waited for.
	fflush(stdout);
	BMenuItem* chosen = tracker->Wait();
	fOpenTracker = NULL;
	delete tracker;
	return chosen;
}

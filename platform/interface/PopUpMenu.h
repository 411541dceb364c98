// BPopUpMenu: a menu that opens on its own, at a point of the screen, in a
// borderless window above all others that holds the pointer while it is
// open.
//
// Go (synchronous) blocks the calling thread (the application's, or a
// window's) until the user has chosen an item or dismissed the menu: the
// menu runs in its own window thread meanwhile. A click (press and release)
// on an item, a press-drag-release onto one, or the arrow keys and Enter
// choose; a press outside the menu or Escape dismisses it. The asynchronous
// form returns at once; the choice then only shows as the item's message.
//
// Threads: Go may be called by any thread that does not hold the lock of
// the window the menu is attached to (it is attached to none before Go).
// The menu must not be deleted while it is open.
#pragma once

#include <Menu.h>

class BPopUpMenu : public BMenu {
public:
	BPopUpMenu(const char* name, bool radioMode = true, bool labelFromMarked = true,
		menu_layout layout = B_ITEMS_IN_COLUMN);
	virtual ~BPopUpMenu();

	// Opens the menu with its left-top corner at `where` (screen
	// coordinates), moved as far as needed to keep it on the screen.
	// Synchronous: returns the chosen item, or NULL when the menu was
	// dismissed or could not open. `deliversMessage` also sends the chosen
	// item's message to its target. `openAnyway` is accepted; the menu
	// always stays open until a choice or a dismissal, held button or not.
	// Asynchronous: returns NULL at once; the chosen item's message is sent
	// when `deliversMessage`, and the menu deletes itself when it closes if
	// SetAsyncAutoDestruct(true) was called.
	BMenuItem* Go(BPoint where, bool deliversMessage = false, bool openAnyway = false,
		bool asynchronous = false);

	void SetAsyncAutoDestruct(bool on) { fAutoDestruct = on; }
	bool AsyncAutoDestruct() const { return fAutoDestruct; }

	// True while the menu is open.
	bool IsOpen() const;

private:
	friend class platform::MenuTracker;

	bool fAutoDestruct;
	platform::MenuTracker* fOpenTracker;
};

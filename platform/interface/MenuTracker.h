// MenuTracker: one opening of a pop-up menu. It makes the borderless menu
// window (B_POPUP_MENU_WINDOW, which holds the pointer grab while shown),
// puts the menu in it, and hands the outcome back: to the thread blocked in
// BPopUpMenu::Go, or, for an asynchronous Go, only as the item's message.
//
// Threads: Open and Wait run on the thread that called Go. Everything the
// menu does while open runs on the menu window's thread; Finish is called
// there and closes the window on that thread too (from a message of its
// own, never from inside a view's hook). fLock guards fDone and fChosen,
// the only state both threads read; the caller sleeps on fCondition.
#pragma once

#include <condition_variable>
#include <mutex>

#include <Point.h>
#include <Rect.h>

class BMenuItem;
class BPopUpMenu;
class BWindow;

namespace platform {

class MenuTracker {
public:
	MenuTracker(BPopUpMenu* menu, bool deliversMessage, bool asynchronous);
	~MenuTracker();

	// Where a menu of `size` (Width(), Height()) opens for the point
	// `where`: left-top at the point, moved left and up as far as needed to
	// stay inside `screen`, never past its left and top edges.
	static BRect Placement(BPoint where, float width, float height, BRect screen);

	// Lays the menu out, places it and shows its window. B_OK, or an error
	// when no window could be made (the menu is then left as it was).
	status_t Open(BPoint where);
	// Blocks until the menu has closed and its window's thread has ended,
	// so the caller may delete the menu at once; the chosen item or NULL.
	BMenuItem* Wait();

	// Menu window thread: ends tracking with `item` (NULL: dismissed).
	// Later calls are ignored.
	void Finish(BMenuItem* item);
	// Menu window thread: detaches the menu, delivers the message, closes
	// the window and wakes the caller (or, asynchronously, deletes itself).
	void Close();

	bool IsOpen() const;

private:
	BPopUpMenu* fMenu;
	BWindow* fWindow;
	thread_id fWindowThread;	// set by Open; Wait joins it
	bool fDeliversMessage;
	bool fAsynchronous;

	mutable std::mutex fLock;
	std::condition_variable fCondition;
	bool fFinishing;	// window thread only: Finish was called
	bool fDone;		// guarded by fLock: the menu is detached and closed
	BMenuItem* fChosen;
};

}  // namespace platform

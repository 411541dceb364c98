// One opening of a pop-up menu: its window, the hand-over of the choice
// to the blocked caller, and the closing on the menu window's own thread.
#include "MenuTracker.h"

#include <algorithm>
#include <vector>

#include <AppDefs.h>
#include <Application.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <ApplicationHooks.h>
#include <MenuItem.h>
#include <PopUpMenu.h>
#include <Screen.h>
#include <Window.h>

#include "Display.h"

namespace platform {

namespace {

// Private: posted by Finish so that the menu is taken out of the window
// from a message of its own, never from inside one of its view hooks.
enum : uint32 { kMsgCloseMenu = '_MCL' };

// The menu's window: borderless, above the others and holding the pointer
// while it shows. A press anywhere outside the menu dismisses it; closing
// by any other means counts as a dismissal too.
class MenuWindow : public BWindow {
public:
	MenuWindow(BRect frame, const char* title, MenuTracker* tracker)
		:
		BWindow(frame, title, B_POPUP_MENU_WINDOW,
			B_NOT_MOVABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_RESIZABLE
				| B_WILL_ACCEPT_FIRST_CLICK),
		fTracker(tracker)
	{
	}

	void DispatchMessage(BMessage* message, BHandler* handler) override
	{
		switch (message->what) {
			case kMsgCloseMenu:
				if (fTracker != NULL) {
					MenuTracker* tracker = fTracker;
					fTracker = NULL;
					tracker->Close();
				}
				return;
			case B_MOUSE_DOWN: {
				BPoint where;
				if (fTracker != NULL && message->FindPoint("where", &where) == B_OK
					&& !Bounds().Contains(where)) {
					fTracker->Finish(NULL);
					return;
				}
				break;
			}
			case B_QUIT_REQUESTED:
				if (fTracker != NULL) {
					fTracker->Finish(NULL);
					return;
				}
				break;
			default:
				break;
		}
		BWindow::DispatchMessage(message, handler);
	}

	MenuTracker* fTracker;
};

// The windows of the menus open right now, so that a quit signal can
// dismiss them: a thread blocked in Go would otherwise never see the quit
// request. Never destroyed: menu windows may close while the process exits.
std::mutex gOpenMenusLock;
std::vector<BMessenger>& gOpenMenus = *new std::vector<BMessenger>;

void dismiss_open_menus()
{
	std::vector<BMessenger> open;
	{
		std::lock_guard<std::mutex> lock(gOpenMenusLock);
		open = gOpenMenus;
	}
	// The menu window takes B_QUIT_REQUESTED as a dismissal.
	for (const BMessenger& menu : open)
		menu.SendMessage(B_QUIT_REQUESTED);
}

}  // namespace

MenuTracker::MenuTracker(BPopUpMenu* menu, bool deliversMessage, bool asynchronous)
	:
	fMenu(menu),
	fWindow(NULL),
	fWindowThread(-1),
	fDeliversMessage(deliversMessage),
	fAsynchronous(asynchronous),
	fFinishing(false),
	fDone(false),
	fChosen(NULL)
{
}

MenuTracker::~MenuTracker()
{
}

BRect MenuTracker::Placement(BPoint where, float width, float height, BRect screen)
{
	float left = where.x, top = where.y;
	if (left + width > screen.right)
		left = screen.right - width;
	if (top + height > screen.bottom)
		top = screen.bottom - height;
	left = std::max(left, screen.left);
	top = std::max(top, screen.top);
	return BRect(left, top, left + width, top + height);
}

status_t MenuTracker::Open(BPoint where)
{
	BScreen screen;
	uint32 buttons = 0;
	BPoint pointer;
	if (screen.GetPointer(&pointer, &buttons) != B_OK)
		buttons = 0;

	fMenu->fTracker = this;
	fMenu->fPressSeen = false;
	fMenu->fPointerMoved = false;
	fMenu->fOpenButtons = buttons;
	fMenu->SelectItem(NULL);
	fMenu->ResizeToPreferred();
	fMenu->MoveTo(0, 0);

	BRect frame = fMenu->Frame();
	// Bounded by the monitor under the point, so a menu opened near a
	// monitor's edge does not spill onto the next one.
	frame = Placement(where, frame.Width(), frame.Height(), Display::Get()->MonitorFrame(where));
	MenuWindow* window = new MenuWindow(frame, fMenu->Name(), this);
	fWindow = window;
	window->AddChild(fMenu);
	// Keys go to the focus view; the menu takes them all while open.
	fMenu->MakeFocus(true);
	add_quit_signal_hook(dismiss_open_menus);
	{
		std::lock_guard<std::mutex> lock(gOpenMenusLock);
		gOpenMenus.push_back(BMessenger(window));
	}
	// Once it runs, the window may be chosen from, closed and deleted by its
	// own thread at any moment (a quit signal, a quick click); holding its
	// lock across Show keeps it alive until its thread is known.
	window->Lock();
	window->Show();
	fWindowThread = window->Thread();
	window->Unlock();
	return B_OK;
}

BMenuItem* MenuTracker::Wait()
{
	BMenuItem* chosen;
	{
		std::unique_lock<std::mutex> lock(fLock);
		fCondition.wait(lock, [this] { return fDone; });
		chosen = fChosen;
	}
	// The window thread still tears the window down after waking us; the
	// caller deletes the menu (and may end the process) as soon as Go
	// returns, so wait until that thread has let go of everything.
	if (fWindowThread >= 0 && fWindowThread != find_thread(NULL)) {
		status_t ignored;
		wait_for_thread(fWindowThread, &ignored);
	}
	return chosen;
}

bool MenuTracker::IsOpen() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return !fDone;
}

void MenuTracker::Finish(BMenuItem* item)
{
	if (fFinishing)
		return;
	fFinishing = true;
	{
		std::lock_guard<std::mutex> lock(fLock);
		fChosen = item;
	}
	BMessage close(kMsgCloseMenu);
	if (fWindow->PostMessage(&close) != B_OK) {
		// A full queue must not leave the caller blocked: close right away.
		static_cast<MenuWindow*>(fWindow)->fTracker = NULL;
		Close();
	}
}

void MenuTracker::Close()
{
	BMenuItem* chosen;
	{
		std::lock_guard<std::mutex> lock(fLock);
		chosen = fChosen;
	}
	if (chosen != NULL)
		fMenu->ItemInvoked(chosen);
	fMenu->SelectItem(NULL);
	fMenu->RemoveSelf();
	fMenu->fTracker = NULL;

	if (chosen != NULL && fDeliversMessage && chosen->Message() != NULL) {
		BMessage copy(*chosen->Message());
		copy.AddInt64("when", system_time());
		copy.AddPointer("source", chosen);
		copy.AddInt32("index", fMenu->IndexOf(chosen));
		// An item without a target of its own reports to the application:
		// the menu's window is gone by the time the message is read.
		if (chosen->HasTarget())
			chosen->Invoke(&copy);
		else if (be_app != NULL)
			be_app_messenger.SendMessage(&copy);
	}

	{
		BMessenger self(fWindow);
		std::lock_guard<std::mutex> lock(gOpenMenusLock);
		gOpenMenus.erase(std::remove(gOpenMenus.begin(), gOpenMenus.end(), self), gOpenMenus.end());
	}
	// Quitting on the window's own thread ends its loop after this message.
	fWindow->Quit();
	fWindow = NULL;

	if (fAsynchronous) {
		BPopUpMenu* menu = fMenu;
		menu->fOpenTracker = NULL;
		if (menu->AsyncAutoDestruct())
			delete menu;
		delete this;
		return;
	}
	// The caller deletes this tracker as soon as it wakes: nothing may be
	// touched after the notification.
	std::lock_guard<std::mutex> lock(fLock);
	fDone = true;
	fCondition.notify_all();
}

}  // namespace platform

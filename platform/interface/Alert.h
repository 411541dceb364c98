// BAlert: a small modal window with an icon, a text and up to three
// buttons, right-aligned, the last one the default (Enter presses it; with
// two or three buttons Escape presses the first, the conventional
// "cancel").
//
// Go() shows the alert and blocks the calling thread until a button is
// pressed, then returns its index; the alert deletes itself. A window that
// calls Go() from its own thread stops handling its messages meanwhile
// (they wait in its queue) but nothing deadlocks: the alert runs in its own
// window thread. Go(invoker) returns at once; when a button is pressed the
// invoker's message is sent with the int32 "which" set to the button's
// index, and the alert deletes itself. Go(NULL) just shows the alert until
// it is dismissed.
//
// Threads: the alert is a window; after Go it belongs to its own thread and
// the caller must not touch it again.
#pragma once

#include <Window.h>

class BButton;
class BInvoker;

enum button_width {
	B_WIDTH_AS_USUAL,
	B_WIDTH_FROM_WIDEST,
	B_WIDTH_FROM_LABEL,
};

enum alert_type {
	B_EMPTY_ALERT = 0,
	B_INFO_ALERT,
	B_IDEA_ALERT,
	B_WARNING_ALERT,
	B_STOP_ALERT,
};

namespace platform {
struct AlertResult;
class AlertView;
}

class BAlert : public BWindow {
public:
	BAlert(const char* title, const char* text, const char* button0,
		const char* button1 = NULL, const char* button2 = NULL,
		button_width widthStyle = B_WIDTH_AS_USUAL, alert_type type = B_INFO_ALERT);
	virtual ~BAlert();

	int32 Go();
	status_t Go(BInvoker* invoker);

	// A key that presses button `index` (B_ESCAPE, B_ENTER or a character).
	void SetShortcut(int32 index, char key);
	char Shortcut(int32 index) const;
	BButton* ButtonAt(int32 index) const;
	int32 CountButtons() const { return fButtonCount; }
	alert_type Type() const { return fType; }
	const char* Text() const;

	void MessageReceived(BMessage* message) override;
	void DispatchMessage(BMessage* message, BHandler* handler) override;
	// Closing the alert otherwise than by a button (the window manager's
	// close) ends a blocked Go() with -1.
	bool QuitRequested() override;

private:
	void Press(int32 index);

	platform::AlertView* fView;
	BButton* fButtons[3];
	char fShortcuts[3];
	int32 fButtonCount;
	alert_type fType;
	BInvoker* fInvoker;
	platform::AlertResult* fResult;
	bool fPressed;
};

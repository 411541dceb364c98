// BButton: a push button. A click (press and release over the button),
// Space while it has the focus, or Enter when it is the window's default
// button, sends its message.
#pragma once

#include <Control.h>

class BButton : public BControl {
public:
	BButton(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	virtual ~BButton();

	// The default button answers Enter in its window and is drawn with a
	// heavier outline.
	virtual void MakeDefault(bool isDefault);
	bool IsDefault() const { return fIsDefault; }

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void AttachedToWindow() override;
	void DetachedFromWindow() override;

	// Sets the value to B_CONTROL_ON while the message is sent, as a
	// pressed button does.
	status_t Invoke(BMessage* message = NULL) override;

private:
	bool fIsDefault;
};

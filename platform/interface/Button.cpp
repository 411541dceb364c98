// Push buttons: pressed while the pointer holds them, invoked on release
// over the button.
#include "Button.h"

#include <StylePainter.h>
#include <Window.h>

using platform::StylePainter;

BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags)
	:
	BControl(frame, name, label, message, resizingMode, flags),
	fIsDefault(false)
{
}

BButton::~BButton()
{
}

void BButton::MakeDefault(bool isDefault)
{
	fIsDefault = isDefault;
	BWindow* window = Window();
	if (window != NULL) {
		if (isDefault)
			window->SetDefaultButton(this);
		else if (window->DefaultButton() == this)
			window->SetDefaultButton(NULL);
	}
	Invalidate();
}

void BButton::AttachedToWindow()
{
	BControl::AttachedToWindow();
	if (fIsDefault)
		Window()->SetDefaultButton(this);
}

void BButton::DetachedFromWindow()
{
	if (Window() != NULL && Window()->DefaultButton() == this)
		Window()->SetDefaultButton(NULL);
	BControl::DetachedFromWindow();
}

void BButton::Draw(BRect updateRect)
{
	StylePainter::ButtonState state;
	state.pressed = IsPressed() || Value() == B_CONTROL_ON;
	state.enabled = IsEnabled();
	state.isDefault = fIsDefault;
	state.focused = IsFocus() && Window() != NULL && Window()->IsActive();
	StylePainter::DrawButton(this, Bounds(), Label(), state);
}

void BButton::MouseDown(BPoint where)
{
	BeginPress();
}

void BButton::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	FollowPress(where);
}

void BButton::MouseUp(BPoint where)
{
	if (EndPress(where))
		Invoke();
}

void BButton::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER) && IsEnabled()) {
		Invoke();
		return;
	}
	BControl::KeyDown(bytes, numBytes);
}

status_t BButton::Invoke(BMessage* message)
{
	// The message goes out while the button reads as pressed; the redraw
	// after the value goes back shows the button released again.
	SetValueNoUpdate(B_CONTROL_ON);
	status_t status = BControl::Invoke(message);
	SetValueNoUpdate(B_CONTROL_OFF);
	Invalidate();
	return status;
}

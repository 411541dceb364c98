// Check boxes: a click toggles the value and sends the message.
#include "CheckBox.h"

#include <StylePainter.h>
#include <Window.h>

using platform::StylePainter;

BCheckBox::BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags)
	:
	BControl(frame, name, label, message, resizingMode, flags),
	fPressed(false)
{
}

BCheckBox::~BCheckBox()
{
}

void BCheckBox::Draw(BRect updateRect)
{
	bool focused = IsFocus() && Window() != NULL && Window()->IsActive();
	StylePainter::DrawCheckBox(this, Bounds(), Label(), Value() != B_CONTROL_OFF, fPressed,
		IsEnabled(), focused);
}

void BCheckBox::Toggle()
{
	SetValue(Value() != B_CONTROL_OFF ? B_CONTROL_OFF : B_CONTROL_ON);
	Invoke();
}

void BCheckBox::MouseDown(BPoint where)
{
	if (!IsEnabled())
		return;
	SetTracking(true);
	fPressed = true;
	SetMouseEventMask(B_POINTER_EVENTS);
	Invalidate();
}

void BCheckBox::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	if (!IsTracking())
		return;
	bool inside = Bounds().Contains(where);
	if (inside != fPressed) {
		fPressed = inside;
		Invalidate();
	}
}

void BCheckBox::MouseUp(BPoint where)
{
	if (!IsTracking())
		return;
	SetTracking(false);
	fPressed = false;
	Invalidate();
	if (Bounds().Contains(where) && IsEnabled())
		Toggle();
}

void BCheckBox::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && bytes[0] == B_SPACE && IsEnabled()) {
		Toggle();
		return;
	}
	BControl::KeyDown(bytes, numBytes);
}

// Check boxes: a click toggles the value and sends the message.
#include "CheckBox.h"

#include <StylePainter.h>
#include <Window.h>

using platform::StylePainter;

BCheckBox::BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags)
	:
	BControl(frame, name, label, message, resizingMode, flags)
{
}

BCheckBox::~BCheckBox()
{
}

void BCheckBox::Draw(BRect updateRect)
{
	bool focused = IsFocus() && Window() != NULL && Window()->IsActive();
	StylePainter::DrawCheckBox(this, Bounds(), Label(), Value() != B_CONTROL_OFF, IsPressed(),
		IsEnabled(), focused);
}

void BCheckBox::Toggle()
{
	SetValue(Value() != B_CONTROL_OFF ? B_CONTROL_OFF : B_CONTROL_ON);
	Invoke();
}

void BCheckBox::MouseDown(BPoint where)
{
	BeginPress();
}

void BCheckBox::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	FollowPress(where);
}

void BCheckBox::MouseUp(BPoint where)
{
	if (EndPress(where))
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

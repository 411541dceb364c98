// Value, label, enabled state and invoking, shared by every control.
#include "Control.h"

#include <Looper.h>
#include <Message.h>
#include <Window.h>

BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags)
	:
	BView(frame, name, resizingMode, flags),
	BInvoker(message, NULL, NULL),
	fLabel(label != NULL ? label : ""),
	fHasLabel(label != NULL),
	fValue(B_CONTROL_OFF),
	fEnabled(true),
	fTracking(false),
	fPressed(false)
{
}

bool BControl::BeginPress()
{
	if (!IsEnabled())
		return false;
	SetTracking(true);
	fPressed = true;
	SetMouseEventMask(B_POINTER_EVENTS);
	Invalidate();
	return true;
}

void BControl::FollowPress(BPoint where)
{
	if (!IsTracking())
		return;
	bool inside = Bounds().Contains(where);
	if (inside != fPressed) {
		fPressed = inside;
		Invalidate();
	}
}

bool BControl::EndPress(BPoint where)
{
	if (!IsTracking())
		return false;
	SetTracking(false);
	fPressed = false;
	Invalidate();
	return Bounds().Contains(where) && IsEnabled();
}

BControl::~BControl()
{
}

void BControl::SetLabel(const char* label)
{
	fHasLabel = label != NULL;
	fLabel = label != NULL ? label : "";
	Invalidate();
}

void BControl::SetValue(int32 value)
{
	if (value == fValue)
		return;
	fValue = value;
	Invalidate();
}

void BControl::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	// A disabled control cannot keep the keyboard.
	if (!enabled && IsFocus())
		MakeFocus(false);
	Invalidate();
}

status_t BControl::Invoke(BMessage* message)
{
	BMessage* source = message != NULL ? message : Message();
	if (source == NULL)
		return B_BAD_VALUE;
	BMessage copy(*source);
	copy.AddInt64("when", system_time());
	copy.AddPointer("source", this);
	if (HasTarget())
		return BInvoker::Invoke(&copy);
	// No target of its own: the control's window gets the message.
	BWindow* window = Window();
	if (window == NULL)
		return B_BAD_PORT_ID;
	return window->PostMessage(&copy);
}

void BControl::AttachedToWindow()
{
	// Controls sit on their parent's background.
	if (Parent() != NULL)
		SetViewColor(Parent()->ViewColor());
	SetLowColor(ViewColor());
	BView::AttachedToWindow();
}

void BControl::MakeFocus(bool focus)
{
	bool was = IsFocus();
	BView::MakeFocus(focus);
	if (was != IsFocus())
		Invalidate();
}

uint32 BControl::CurrentModifiers() const
{
	BWindow* window = Window();
	if (window == NULL || window->CurrentMessage() == NULL)
		return 0;
	int32 modifiers = 0;
	if (window->CurrentMessage()->FindInt32("modifiers", &modifiers) != B_OK)
		return 0;
	return (uint32)modifiers;
}

// BControl: a view with a value, a label and a message it sends when the
// user operates it. The message goes to the control's target, which is the
// control's window unless SetTarget names another handler.
//
// Threads: like every view, a control is used by the thread holding its
// window's lock. Invoke only posts.
#pragma once

#include <string>

#include <Invoker.h>
#include <View.h>

enum {
	B_CONTROL_OFF = 0,
	B_CONTROL_ON = 1,
};

class BControl : public BView, public BInvoker {
public:
	// Takes ownership of `message` (may be NULL).
	BControl(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode, uint32 flags);
	virtual ~BControl();

	virtual void SetLabel(const char* label);
	// NULL when the control was given no label.
	const char* Label() const { return fHasLabel ? fLabel.c_str() : NULL; }

	// Changes the value and redraws; sends nothing.
	virtual void SetValue(int32 value);
	int32 Value() const { return fValue; }

	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const { return fEnabled; }

	// Sends a copy of `message` (or of the control's own) with "when"
	// (int64, system_time) and "source" (pointer, the control) added, to the
	// target, or to the control's window when no target was set. B_BAD_VALUE
	// without a message, B_BAD_PORT_ID when the target has gone.
	status_t Invoke(BMessage* message = NULL) override;

	void AttachedToWindow() override;
	void MakeFocus(bool focus = true) override;

protected:
	// For subclasses that redraw themselves: sets the value only.
	void SetValueNoUpdate(int32 value) { fValue = value; }
	// Whether the user is pressing the control right now (button held).
	bool IsTracking() const { return fTracking; }
	void SetTracking(bool tracking) { fTracking = tracking; }
	// A press that acts when released over the control, for push controls:
	// BeginPress on the mouse-down (false when disabled), FollowPress on
	// each move, which redraws when the pointer leaves or comes back, and
	// EndPress on the release, which tells whether the click counts
	// (released inside an enabled control).
	bool BeginPress();
	void FollowPress(BPoint where);
	bool EndPress(BPoint where);
	// Whether the pointer is down on the control and over it.
	bool IsPressed() const { return fPressed; }
	// Modifier keys of the message being handled, 0 outside a handler.
	uint32 CurrentModifiers() const;

private:
	std::string fLabel;
	bool fHasLabel;
	int32 fValue;
	bool fEnabled;
	bool fTracking;
	bool fPressed;
};

// BScrollBar: a bar with two arrows and a thumb that scrolls its target
// view. The value is the target's scroll position along the bar's axis;
// the proportion (0..1) is how much of the target shows, and sizes the
// thumb. Arrows step by the small step, clicks in the track page by the
// large step, the thumb drags, and the mouse wheel steps three small steps
// a notch.
//
// Threads: a view; used by the thread holding its window's lock.
#pragma once

#include <View.h>

#define B_V_SCROLL_BAR_WIDTH 14.0f
#define B_H_SCROLL_BAR_HEIGHT 14.0f

class BScrollBar : public BView {
public:
	BScrollBar(BRect frame, const char* name, BView* target, float min, float max,
		orientation direction);
	virtual ~BScrollBar();

	// Clamps to the range, scrolls the target and calls ValueChanged.
	void SetValue(float value);
	float Value() const { return fValue; }
	// A range with max < min is taken as min..min. The value is clamped into
	// the new range (scrolling the target when it moves).
	void SetRange(float min, float max);
	void GetRange(float* min, float* max) const;
	// Clamped to 0..1.
	void SetProportion(float proportion);
	float Proportion() const { return fProportion; }
	void SetSteps(float smallStep, float largeStep);
	void GetSteps(float* smallStep, float* largeStep) const;
	orientation Orientation() const { return fOrientation; }

	void SetTarget(BView* target);
	BView* Target() const { return fTarget; }

	// Scrolls the target to the new value; subclasses may add to it.
	virtual void ValueChanged(float newValue);

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;
	void MessageReceived(BMessage* message) override;

	// The parts of the bar, in its own coordinates (for drawing and tests).
	BRect DecrementArrowFrame() const;
	BRect IncrementArrowFrame() const;
	BRect TrackFrame() const;
	BRect ThumbFrame() const;

private:
	enum Part { kNone, kDecrement, kIncrement, kPageUp, kPageDown, kThumb };

	float Along(BPoint p) const { return fOrientation == B_VERTICAL ? p.y : p.x; }

	BView* fTarget;
	float fMin, fMax;
	float fValue;
	float fProportion;
	float fSmallStep, fLargeStep;
	orientation fOrientation;
	Part fPressed;
	float fDragOffset;	// pointer position inside the thumb when grabbed
};

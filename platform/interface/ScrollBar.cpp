// Scroll bars: value, range, proportion and steps, the three parts the
// pointer can press, and scrolling the target along the bar's axis.
#include "ScrollBar.h"

#include <algorithm>
#include <cmath>

#include <AppDefs.h>
#include <Message.h>
#include <StylePainter.h>

using platform::StylePainter;

namespace {
// The thumb never gets shorter than this, so it can still be grabbed.
constexpr float kMinThumb = 10.0f;
// Steps per notch of the mouse wheel.
constexpr float kWheelSteps = 3.0f;
}

BScrollBar::BScrollBar(BRect frame, const char* name, BView* target, float min, float max,
	orientation direction)
	:
	BView(frame, name,
		direction == B_VERTICAL ? (B_FOLLOW_RIGHT | B_FOLLOW_TOP_BOTTOM)
								: (B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM),
		B_WILL_DRAW | B_FRAME_EVENTS),
	fTarget(target),
	fMin(min),
	fMax(std::max(min, max)),
	fValue(min),
	fProportion(0),
	fSmallStep(1),
	fLargeStep(10),
	fOrientation(direction),
	fPressed(kNone),
	fDragOffset(0)
{
	SetViewColor(StylePainter::kPanel);
}

BScrollBar::~BScrollBar()
{
}

void BScrollBar::SetValue(float value)
{
	value = std::round(std::clamp(value, fMin, fMax));
	if (value == fValue)
		return;
	fValue = value;
	ValueChanged(value);
	Invalidate();
}

void BScrollBar::ValueChanged(float newValue)
{
	if (fTarget == NULL)
		return;
	BPoint origin = fTarget->Bounds().LeftTop();
	if (fOrientation == B_VERTICAL)
		origin.y = newValue;
	else
		origin.x = newValue;
	fTarget->ScrollTo(origin);
}

void BScrollBar::SetRange(float min, float max)
{
	if (max < min)
		max = min;
	fMin = min;
	fMax = max;
	float clamped = std::round(std::clamp(fValue, fMin, fMax));
	if (clamped != fValue) {
		fValue = clamped;
		ValueChanged(clamped);
	}
	Invalidate();
}

void BScrollBar::GetRange(float* min, float* max) const
{
	if (min != NULL)
		*min = fMin;
	if (max != NULL)
		*max = fMax;
}

void BScrollBar::SetProportion(float proportion)
{
	fProportion = std::clamp(proportion, 0.0f, 1.0f);
	Invalidate();
}

void BScrollBar::SetSteps(float smallStep, float largeStep)
{
	fSmallStep = smallStep;
	fLargeStep = largeStep;
}

void BScrollBar::GetSteps(float* smallStep, float* largeStep) const
{
	if (smallStep != NULL)
		*smallStep = fSmallStep;
	if (largeStep != NULL)
		*largeStep = fLargeStep;
}

void BScrollBar::SetTarget(BView* target)
{
	fTarget = target;
}

BRect BScrollBar::DecrementArrowFrame() const
{
	BRect b = Bounds();
	if (fOrientation == B_VERTICAL)
		return BRect(b.left, b.top, b.right, b.top + b.Width());
	return BRect(b.left, b.top, b.left + b.Height(), b.bottom);
}

BRect BScrollBar::IncrementArrowFrame() const
{
	BRect b = Bounds();
	if (fOrientation == B_VERTICAL)
		return BRect(b.left, b.bottom - b.Width(), b.right, b.bottom);
	return BRect(b.right - b.Height(), b.top, b.right, b.bottom);
}

BRect BScrollBar::TrackFrame() const
{
	BRect b = Bounds();
	BRect dec = DecrementArrowFrame(), inc = IncrementArrowFrame();
	if (fOrientation == B_VERTICAL)
		return BRect(b.left, dec.bottom + 1, b.right, inc.top - 1);
	return BRect(dec.right + 1, b.top, inc.left - 1, b.bottom);
}

BRect BScrollBar::ThumbFrame() const
{
	BRect track = TrackFrame();
	if (!track.IsValid() || fMax <= fMin)
		return BRect();
	float length = (fOrientation == B_VERTICAL ? track.Height() : track.Width()) + 1;
	float thumb = fProportion > 0 ? std::round(fProportion * length)
								  : (fOrientation == B_VERTICAL ? track.Width() : track.Height()) + 1;
	thumb = std::clamp(thumb, std::min(kMinThumb, length), length);
	float position = std::round((fValue - fMin) / (fMax - fMin) * (length - thumb));
	if (fOrientation == B_VERTICAL)
		return BRect(track.left, track.top + position, track.right, track.top + position + thumb - 1);
	return BRect(track.left + position, track.top, track.left + position + thumb - 1, track.bottom);
}

void BScrollBar::Draw(BRect updateRect)
{
	bool enabled = fMax > fMin;
	bool vertical = fOrientation == B_VERTICAL;
	StylePainter::DrawScrollBarTrack(this, TrackFrame(), enabled);
	StylePainter::DrawScrollArrow(this, DecrementArrowFrame(),
		vertical ? StylePainter::kArrowUp : StylePainter::kArrowLeft, fPressed == kDecrement,
		enabled);
	StylePainter::DrawScrollArrow(this, IncrementArrowFrame(),
		vertical ? StylePainter::kArrowDown : StylePainter::kArrowRight, fPressed == kIncrement,
		enabled);
	BRect thumb = ThumbFrame();
	if (thumb.IsValid())
		StylePainter::DrawScrollThumb(this, thumb, fOrientation);
}

void BScrollBar::MouseDown(BPoint where)
{
	if (fMax <= fMin)
		return;
	BRect thumb = ThumbFrame();
	if (DecrementArrowFrame().Contains(where)) {
		fPressed = kDecrement;
		SetValue(fValue - fSmallStep);
	} else if (IncrementArrowFrame().Contains(where)) {
		fPressed = kIncrement;
		SetValue(fValue + fSmallStep);
	} else if (thumb.IsValid() && thumb.Contains(where)) {
		fPressed = kThumb;
		fDragOffset = Along(where) - Along(thumb.LeftTop());
	} else if (TrackFrame().Contains(where)) {
		bool before = Along(where) < Along(thumb.LeftTop());
		fPressed = before ? kPageUp : kPageDown;
		SetValue(fValue + (before ? -fLargeStep : fLargeStep));
	} else {
		return;
	}
	SetMouseEventMask(B_POINTER_EVENTS);
	Invalidate();
}

void BScrollBar::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	if (fPressed != kThumb)
		return;
	BRect track = TrackFrame();
	BRect thumb = ThumbFrame();
	float length = Along(track.RightBottom()) - Along(track.LeftTop()) + 1;
	float thumbLength = Along(thumb.RightBottom()) - Along(thumb.LeftTop()) + 1;
	float room = length - thumbLength;
	if (room <= 0)
		return;
	float position = std::clamp(Along(where) - fDragOffset - Along(track.LeftTop()), 0.0f, room);
	SetValue(fMin + position / room * (fMax - fMin));
}

void BScrollBar::MouseUp(BPoint where)
{
	if (fPressed == kNone)
		return;
	fPressed = kNone;
	Invalidate();
}

void BScrollBar::MessageReceived(BMessage* message)
{
	if (message->what == B_MOUSE_WHEEL_CHANGED) {
		float dy = 0, dx = 0;
		message->FindFloat("be:wheel_delta_y", &dy);
		message->FindFloat("be:wheel_delta_x", &dx);
		float delta = fOrientation == B_VERTICAL ? dy : (dx != 0 ? dx : dy);
		if (delta != 0 && fMax > fMin) {
			SetValue(fValue + delta * kWheelSteps * fSmallStep);
			return;
		}
	}
	BView::MessageReceived(message);
}

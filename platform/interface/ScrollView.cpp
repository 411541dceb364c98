// Scroll views: the target moved inside a border, with its bars beside it.
#include "ScrollView.h"

#include <AppDefs.h>
#include <Message.h>
#include <ScrollBar.h>
#include <StylePainter.h>

using platform::StylePainter;

namespace {

BRect frame_around(BView* target, bool horizontal, bool vertical, border_style border)
{
	float inset = StylePainter::BorderSize(border);
	BRect frame = target != NULL ? target->Frame() : BRect(0, 0, 0, 0);
	frame.InsetBy(-inset, -inset);
	if (vertical)
		frame.right += B_V_SCROLL_BAR_WIDTH;
	if (horizontal)
		frame.bottom += B_H_SCROLL_BAR_HEIGHT;
	return frame;
}

}  // namespace

BScrollView::BScrollView(const char* name, BView* target, uint32 resizingMode, uint32 flags,
	bool horizontal, bool vertical, border_style border)
	:
	BView(frame_around(target, horizontal, vertical, border), name, resizingMode,
		flags | B_WILL_DRAW | B_FRAME_EVENTS),
	fTarget(target),
	fHorizontal(NULL),
	fVertical(NULL),
	fBorder(border)
{
	SetViewColor(StylePainter::kPanel);
	float inset = StylePainter::BorderSize(border);
	BRect bounds = Bounds();
	if (target != NULL) {
		target->MoveTo(inset, inset);
		AddChild(target);
	}
	// Bars are B_V_SCROLL_BAR_WIDTH pixels thick, placed right after the
	// target and inside the border.
	float bar = B_V_SCROLL_BAR_WIDTH - 1;
	if (vertical) {
		BRect frame(bounds.right - inset - bar, inset, bounds.right - inset,
			bounds.bottom - inset - (horizontal ? B_H_SCROLL_BAR_HEIGHT : 0));
		fVertical = new BScrollBar(frame, "_VSB_", target, 0, 1000, B_VERTICAL);
		AddChild(fVertical);
	}
	if (horizontal) {
		BRect frame(inset, bounds.bottom - inset - (B_H_SCROLL_BAR_HEIGHT - 1),
			bounds.right - inset - (vertical ? B_V_SCROLL_BAR_WIDTH : 0), bounds.bottom - inset);
		fHorizontal = new BScrollBar(frame, "_HSB_", target, 0, 1000, B_HORIZONTAL);
		AddChild(fHorizontal);
	}
}

BScrollView::~BScrollView()
{
}

BScrollBar* BScrollView::ScrollBar(orientation posture) const
{
	return posture == B_VERTICAL ? fVertical : fHorizontal;
}

void BScrollView::AttachedToWindow()
{
	if (Parent() != NULL)
		SetViewColor(Parent()->ViewColor());
	BView::AttachedToWindow();
}

void BScrollView::FrameResized(float width, float height)
{
	// The border runs along the new edges.
	Invalidate();
	BView::FrameResized(width, height);
}

void BScrollView::Draw(BRect updateRect)
{
	BRect bounds = Bounds();
	if (fBorder == B_FANCY_BORDER) {
		StylePainter::Bevel(this, bounds, StylePainter::kShadow, StylePainter::kShine);
		StylePainter::Bevel(this, bounds.InsetByCopy(1, 1), StylePainter::kDarkShadow,
			StylePainter::kFace);
	} else if (fBorder == B_PLAIN_BORDER) {
		StylePainter::Bevel(this, bounds, StylePainter::kDarkShadow, StylePainter::kDarkShadow);
	}
}

void BScrollView::MessageReceived(BMessage* message)
{
	if (message->what == B_MOUSE_WHEEL_CHANGED) {
		BScrollBar* bar = fVertical != NULL ? fVertical : fHorizontal;
		if (bar != NULL) {
			bar->MessageReceived(message);
			return;
		}
	}
	BView::MessageReceived(message);
}

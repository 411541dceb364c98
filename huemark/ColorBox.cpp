// The settings window's colour swatch.
#include "ColorBox.h"

#include <View.h>

ColorBox::ColorBox(BRect frame, rgb_color color)
	:
	BBox(frame, NULL, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_FRAME_EVENTS,
		B_NO_BORDER),
	fColorView(NULL)
{
	BRect inner = Bounds();
	inner.InsetBy(2, 2);
	fColorView = new BView(inner, "color_view", B_FOLLOW_LEFT, B_WILL_DRAW);
	fColorView->SetViewColor(color);
	AddChild(fColorView);
}

ColorBox::~ColorBox()
{
}

void
ColorBox::AttachedToWindow()
{
	// Deliberately empty: the box keeps the background a new box gets, and
	// the inner view keeps the colour it was given.
}

void
ColorBox::MouseDown(BPoint where)
{
}

void
ColorBox::SetColor(rgb_color color)
{
	fColorView->SetViewColor(color);
}

rgb_color
ColorBox::GetColor() const
{
	return fColorView->ViewColor();
}

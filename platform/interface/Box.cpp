// Boxes: a border, and a label broken into the top edge.
#include "Box.h"

#include <StylePainter.h>

using platform::StylePainter;

BBox::BBox(BRect frame, const char* name, uint32 resizingMode, uint32 flags, border_style border)
	:
	BView(frame, name, resizingMode, flags),
	fBorder(border),
	fHasLabel(false)
{
	// What a box shows where its children do not cover it, until it is
	// attached to a parent whose background it then takes.
	SetViewColor(StylePainter::kPanel);
	SetLowColor(StylePainter::kPanel);
}

BBox::~BBox()
{
}

void BBox::SetBorder(border_style border)
{
	fBorder = border;
	Invalidate();
}

void BBox::SetLabel(const char* label)
{
	fHasLabel = label != NULL;
	fLabel = label != NULL ? label : "";
	Invalidate();
}

void BBox::AttachedToWindow()
{
	if (Parent() != NULL)
		SetViewColor(Parent()->ViewColor());
	SetLowColor(ViewColor());
	BView::AttachedToWindow();
}

void BBox::FrameResized(float width, float height)
{
	// The border follows the new edges, so all of it is drawn again.
	Invalidate();
	BView::FrameResized(width, height);
}

void BBox::Draw(BRect updateRect)
{
	StylePainter::DrawBoxBorder(this, Bounds(), fBorder, Label());
}

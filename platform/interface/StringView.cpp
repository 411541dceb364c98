// A line of text drawn with its baseline just above the view's bottom, by
// the font's descent, as the fixed frames of the programs expect.
#include "StringView.h"

#include <cmath>

#include <StylePainter.h>

BStringView::BStringView(BRect frame, const char* name, const char* text, uint32 resizingMode,
	uint32 flags)
	:
	BView(frame, name, resizingMode, flags),
	fText(text != NULL ? text : ""),
	fAlignment(B_ALIGN_LEFT)
{
	SetViewColor(platform::StylePainter::kPanel);
}

BStringView::~BStringView()
{
}

void BStringView::SetText(const char* text)
{
	std::string newText = text != NULL ? text : "";
	if (newText == fText)
		return;
	fText = newText;
	Invalidate();
}

void BStringView::SetAlignment(alignment flag)
{
	fAlignment = flag;
	Invalidate();
}

void BStringView::AttachedToWindow()
{
	if (Parent() != NULL)
		SetViewColor(Parent()->ViewColor());
	SetLowColor(ViewColor());
	BView::AttachedToWindow();
}

void BStringView::Draw(BRect updateRect)
{
	if (fText.empty())
		return;
	BRect bounds = Bounds();
	font_height fh;
	GetFontHeight(&fh);
	float width = StringWidth(fText.c_str());
	float x = bounds.left;
	if (fAlignment == B_ALIGN_RIGHT)
		x = bounds.right + 1 - width;
	else if (fAlignment == B_ALIGN_CENTER)
		x = std::floor(bounds.left + (bounds.Width() + 1 - width) / 2);
	float baseline = bounds.bottom - std::ceil(fh.descent);
	DrawString(fText.c_str(), BPoint(x, baseline));
}

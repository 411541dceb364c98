// List items: the base item's size and selection, and the one-line text
// item.
#include "ListItem.h"

#include <cmath>

#include <Font.h>
#include <StylePainter.h>
#include <View.h>

using platform::StylePainter;

BListItem::BListItem()
	:
	fHeight(16),
	fWidth(0),
	fSelected(false)
{
}

BListItem::~BListItem()
{
}

void BListItem::Update(BView* owner, const BFont* font)
{
	font_height fh;
	font->GetHeight(&fh);
	fHeight = std::ceil(fh.ascent) + std::ceil(fh.descent) + std::ceil(fh.leading) + 4;
	fWidth = owner != NULL ? owner->Bounds().Width() + 1 : 0;
}

BStringItem::BStringItem(const char* text)
	:
	fText(text != NULL ? text : "")
{
}

BStringItem::~BStringItem()
{
}

void BStringItem::DrawItem(BView* owner, BRect frame, bool complete)
{
	if (complete)
		StylePainter::DrawListRowBackground(owner, frame, IsSelected());
	owner->SetHighColor(StylePainter::kText);
	owner->DrawString(fText.c_str(), BPoint(frame.left + 4, StylePainter::CenteredBaseline(owner, frame)));
}

void BStringItem::Update(BView* owner, const BFont* font)
{
	BListItem::Update(owner, font);
	SetWidth(font->StringWidth(fText.c_str()) + 8);
}

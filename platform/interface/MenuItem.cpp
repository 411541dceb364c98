// Menu items: their states, their size and how they draw themselves into
// their menu.
#include "MenuItem.h"

#include <cmath>

#include <Menu.h>
#include <Message.h>
#include <StylePainter.h>

using platform::StylePainter;

BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers)
	:
	BInvoker(message, NULL, NULL),
	fLabel(label != NULL ? label : ""),
	fHasLabel(label != NULL),
	fShortcut(shortcut),
	fModifiers(modifiers),
	fMarked(false),
	fEnabled(true),
	fSelected(false),
	fMenu(NULL)
{
}

BMenuItem::~BMenuItem()
{
}

void BMenuItem::SetLabel(const char* label)
{
	fHasLabel = label != NULL;
	fLabel = label != NULL ? label : "";
	if (fMenu != NULL)
		fMenu->InvalidateLayout();
}

void BMenuItem::SetEnabled(bool enabled)
{
	fEnabled = enabled;
	if (fMenu != NULL && fMenu->Window() != NULL)
		fMenu->Invalidate(fFrame);
}

void BMenuItem::SetMarked(bool marked)
{
	fMarked = marked;
	if (fMenu != NULL) {
		if (marked)
			fMenu->ItemMarked(this);
		if (fMenu->Window() != NULL)
			fMenu->Invalidate(fFrame);
	}
}

void BMenuItem::SetShortcut(char shortcut, uint32 modifiers)
{
	fShortcut = shortcut;
	fModifiers = modifiers;
	if (fMenu != NULL)
		fMenu->InvalidateLayout();
}

char BMenuItem::Shortcut(uint32* modifiers) const
{
	if (modifiers != NULL)
		*modifiers = fModifiers;
	return fShortcut;
}

BPoint BMenuItem::ContentLocation() const
{
	return BPoint(fFrame.left + kLeftMargin, fFrame.top + kTopPadding);
}

void BMenuItem::GetContentSize(float* width, float* height)
{
	font_height fh;
	BFont font;
	if (fMenu != NULL)
		fMenu->GetFont(&font);
	font.GetHeight(&fh);
	if (width != NULL)
		*width = fHasLabel ? std::ceil(font.StringWidth(fLabel.c_str())) : 0;
	if (height != NULL)
		*height = std::ceil(fh.ascent) + std::ceil(fh.descent) + std::ceil(fh.leading);
}

void BMenuItem::DrawContent()
{
	if (fMenu == NULL || !fHasLabel)
		return;
	font_height fh;
	fMenu->GetFontHeight(&fh);
	BPoint where = ContentLocation();
	fMenu->DrawString(fLabel.c_str(), BPoint(where.x, where.y + std::ceil(fh.ascent)));
}

void BMenuItem::Draw()
{
	if (fMenu == NULL)
		return;
	bool highlighted = fSelected && fEnabled;
	// Every item starts from the same pen state: a subclass's DrawContent
	// may leave another drawing mode behind.
	fMenu->SetDrawingMode(B_OP_COPY);
	StylePainter::DrawMenuItemBackground(fMenu, fFrame, highlighted);
	if (fMarked)
		StylePainter::DrawMenuMark(fMenu,
			BRect(fFrame.left, fFrame.top, fFrame.left + kLeftMargin - 2, fFrame.bottom),
			highlighted);
	rgb_color background = highlighted ? StylePainter::kMenuSelection : StylePainter::kMenuBackground;
	fMenu->SetLowColor(background);
	fMenu->SetHighColor(fEnabled ? StylePainter::kText : StylePainter::kDisabledText);
	DrawContent();

	if (fShortcut != 0) {
		// Shortcuts read "Alt+X" at the right edge, Alt being the command key.
		fMenu->SetDrawingMode(B_OP_COPY);
		fMenu->SetLowColor(background);
		fMenu->SetHighColor(fEnabled ? StylePainter::kText : StylePainter::kDisabledText);
		char text[16];
		snprintf(text, sizeof(text), "Alt+%c", fShortcut);
		font_height fh;
		fMenu->GetFontHeight(&fh);
		float x = fFrame.right - 6 - fMenu->StringWidth(text);
		fMenu->DrawString(text, BPoint(x, ContentLocation().y + std::ceil(fh.ascent)));
	}
}

void BMenuItem::Highlight(bool on)
{
	fSelected = on;
	if (fMenu != NULL && fMenu->Window() != NULL)
		fMenu->Invalidate(fFrame);
}

BSeparatorItem::BSeparatorItem()
	:
	BMenuItem("", NULL)
{
	BMenuItem::SetEnabled(false);
}

BSeparatorItem::~BSeparatorItem()
{
}

void BSeparatorItem::SetEnabled(bool enabled)
{
	// A separator can never be chosen.
}

void BSeparatorItem::GetContentSize(float* width, float* height)
{
	if (width != NULL)
		*width = 0;
	if (height != NULL)
		*height = 4;
}

void BSeparatorItem::Draw()
{
	if (Menu() == NULL)
		return;
	Menu()->SetDrawingMode(B_OP_COPY);
	StylePainter::DrawMenuSeparator(Menu(), Frame());
}

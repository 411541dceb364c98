// The choice field: drawing the label and the field, and the pop-up menu of
// choices.
#include "ChoiceField.h"

#include <cmath>

#include <MenuItem.h>
#include <PopUpMenu.h>
#include <StylePainter.h>
#include <Window.h>

using platform::StylePainter;

namespace {
constexpr uint32 kMsgPicked = 'cfpk';
}

ChoiceField::ChoiceField(BRect frame, const char* name, const char* label, float divider,
	uint32 resizingMode)
	:
	BControl(frame, name, label, NULL, resizingMode, B_WILL_DRAW | B_NAVIGABLE),
	fCurrent(-1),
	fDivider(divider)
{
}

ChoiceField::~ChoiceField()
{
}

void ChoiceField::AddChoice(const char* text, const BMessage& message)
{
	fChoices.push_back(Choice{text != NULL ? text : "", message});
	if (fCurrent < 0)
		fCurrent = 0;
	Invalidate();
}

void ChoiceField::RemoveChoices()
{
	fChoices.clear();
	fCurrent = -1;
	Invalidate();
}

const char* ChoiceField::ChoiceText(int32 index) const
{
	return index >= 0 && index < CountChoices() ? fChoices[index].text.c_str() : NULL;
}

const BMessage* ChoiceField::ChoiceMessage(int32 index) const
{
	return index >= 0 && index < CountChoices() ? &fChoices[index].message : NULL;
}

void ChoiceField::SetCurrent(int32 index)
{
	if (index < -1 || index >= CountChoices() || index == fCurrent)
		return;
	fCurrent = index;
	Invalidate();
}

BRect ChoiceField::FieldFrame() const
{
	BRect bounds = Bounds();
	return BRect(fDivider, bounds.top, bounds.right, bounds.bottom);
}

void ChoiceField::Draw(BRect updateRect)
{
	BRect bounds = Bounds();
	SetHighColor(IsEnabled() ? StylePainter::kText : StylePainter::kDisabledText);
	if (Label() != NULL)
		DrawString(Label(), BPoint(bounds.left, StylePainter::CenteredBaseline(this, bounds)));
	StylePainter::ButtonState state;
	state.enabled = IsEnabled();
	state.focused = IsFocus();
	BRect field = FieldFrame();
	StylePainter::DrawButton(this, field, "", state);
	const char* text = ChoiceText(fCurrent);
	if (text != NULL) {
		SetHighColor(StylePainter::kText);
		DrawString(text, BPoint(field.left + 8, StylePainter::CenteredBaseline(this, field)));
	}
	// A small downward triangle: rows of shrinking width.
	float middle = std::floor(field.top + field.Height() / 2) - 1;
	for (int i = 0; i < 4; i++)
		StylePainter::HLine(this, field.right - 14 + i, field.right - 8 - i, middle + i,
			StylePainter::kText);
}

void ChoiceField::MouseDown(BPoint where)
{
	if (IsEnabled() && FieldFrame().Contains(where))
		OpenMenu();
}

void ChoiceField::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER) && IsEnabled()) {
		OpenMenu();
		return;
	}
	BControl::KeyDown(bytes, numBytes);
}

void ChoiceField::OpenMenu()
{
	if (fChoices.empty() || Window() == NULL)
		return;
	BPopUpMenu* menu = new BPopUpMenu(Name(), true, false);
	for (int32 i = 0; i < CountChoices(); i++) {
		BMessage* picked = new BMessage(kMsgPicked);
		picked->AddInt32("index", i);
		BMenuItem* item = new BMenuItem(fChoices[i].text.c_str(), picked);
		item->SetTarget(this, Window());
		item->SetMarked(i == fCurrent);
		menu->AddItem(item);
	}
	menu->SetAsyncAutoDestruct(true);
	menu->Go(ConvertToScreen(FieldFrame().LeftBottom() + BPoint(0, 1)), true, false, true);
}

void ChoiceField::MessageReceived(BMessage* message)
{
	if (message->what != kMsgPicked) {
		BControl::MessageReceived(message);
		return;
	}
	int32 index = message->GetInt32("index", -1);
	if (index < 0 || index >= CountChoices())
		return;
	SetCurrent(index);
	BMessage choice(fChoices[index].message);
	choice.AddInt32("index", index);
	Invoke(&choice);
}

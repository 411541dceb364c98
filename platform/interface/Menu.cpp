// Menus: the item list they own, the column layout, drawing, and the
// pointer and key tracking that ends in a choice.
#include "Menu.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <Application.h>
#include <Message.h>
#include <MenuItem.h>
#include <MenuTracker.h>
#include <StylePainter.h>
#include <Window.h>

using platform::StylePainter;

namespace {
// The menu's raised outline takes two pixels on each side.
constexpr float kMenuBorder = 2.0f;
}

BMenu::BMenu(const char* name, menu_layout layout)
	:
	BView(BRect(0, 0, 10, 10), name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW),
	fLayout(layout),
	fRadioMode(false),
	fLabelFromMarked(false),
	fEnabled(true),
	fLayoutValid(false),
	fSelected(NULL),
	fTracker(NULL),
	fPressSeen(false),
	fOpenButtons(0),
	fPointerMoved(false)
{
	SetViewColor(StylePainter::kMenuBackground);
	SetLowColor(StylePainter::kMenuBackground);
}

BMenu::~BMenu()
{
	for (BMenuItem* item : fItems) {
		item->fMenu = NULL;
		delete item;
	}
	fItems.clear();
}

bool BMenu::AddItem(BMenuItem* item)
{
	return AddItem(item, CountItems());
}

bool BMenu::AddItem(BMenuItem* item, int32 index)
{
	if (item == NULL || item->fMenu != NULL || index < 0 || index > CountItems())
		return false;
	fItems.insert(fItems.begin() + index, item);
	item->fMenu = this;
	if (item->IsMarked())
		ItemMarked(item);
	InvalidateLayout();
	return true;
}

bool BMenu::AddSeparatorItem()
{
	return AddItem(new BSeparatorItem());
}

bool BMenu::RemoveItem(BMenuItem* item)
{
	int32 index = IndexOf(item);
	if (index < 0)
		return false;
	return RemoveItem(index) != NULL;
}

BMenuItem* BMenu::RemoveItem(int32 index)
{
	if (index < 0 || index >= CountItems())
		return NULL;
	BMenuItem* item = fItems[index];
	fItems.erase(fItems.begin() + index);
	if (fSelected == item)
		fSelected = NULL;
	item->fMenu = NULL;
	item->fSelected = false;
	InvalidateLayout();
	return item;
}

bool BMenu::RemoveItems(int32 index, int32 count, bool deleteItems)
{
	if (index < 0 || count < 0 || index + count > CountItems())
		return false;
	for (int32 i = 0; i < count; i++) {
		BMenuItem* item = RemoveItem(index);
		if (deleteItems)
			delete item;
	}
	return true;
}

BMenuItem* BMenu::ItemAt(int32 index) const
{
	if (index < 0 || index >= CountItems())
		return NULL;
	return fItems[index];
}

int32 BMenu::IndexOf(const BMenuItem* item) const
{
	auto found = std::find(fItems.begin(), fItems.end(), item);
	return found == fItems.end() ? -1 : (int32)(found - fItems.begin());
}

BMenuItem* BMenu::FindItem(const char* label) const
{
	if (label == NULL)
		return NULL;
	for (BMenuItem* item : fItems) {
		if (!item->IsSeparator() && item->Label() != NULL && strcmp(item->Label(), label) == 0)
			return item;
	}
	return NULL;
}

BMenuItem* BMenu::FindItem(uint32 command) const
{
	for (BMenuItem* item : fItems) {
		if (item->Message() != NULL && item->Command() == command)
			return item;
	}
	return NULL;
}

BMenuItem* BMenu::FindMarked() const
{
	for (BMenuItem* item : fItems) {
		if (item->IsMarked())
			return item;
	}
	return NULL;
}

void BMenu::SetRadioMode(bool on)
{
	fRadioMode = on;
	// Radio mode keeps at most one mark: the first marked item wins.
	if (on) {
		BMenuItem* marked = FindMarked();
		if (marked != NULL)
			ItemMarked(marked);
	}
}

void BMenu::SetLabelFromMarked(bool on)
{
	fLabelFromMarked = on;
}

void BMenu::ItemMarked(BMenuItem* item)
{
	if (!fRadioMode)
		return;
	for (BMenuItem* other : fItems) {
		if (other != item && other->fMarked) {
			other->fMarked = false;
			if (Window() != NULL)
				Invalidate(other->fFrame);
		}
	}
}

void BMenu::SetEnabled(bool enabled)
{
	fEnabled = enabled;
	if (Window() != NULL)
		Invalidate();
}

status_t BMenu::SetTargetForItems(BHandler* handler)
{
	status_t result = B_OK;
	for (BMenuItem* item : fItems) {
		status_t status = item->SetTarget(handler);
		if (status != B_OK)
			result = status;
	}
	return result;
}

status_t BMenu::SetTargetForItems(BMessenger messenger)
{
	status_t result = B_OK;
	for (BMenuItem* item : fItems) {
		status_t status = item->SetTarget(messenger);
		if (status != B_OK)
			result = status;
	}
	return result;
}

void BMenu::InvalidateLayout()
{
	fLayoutValid = false;
	if (Window() != NULL) {
		LayoutItems();
		Invalidate();
	}
}

void BMenu::LayoutItems()
{
	// One column: every item as wide as the widest, stacked without gaps.
	float widest = 0;
	std::vector<float> heights;
	heights.reserve(fItems.size());
	for (BMenuItem* item : fItems) {
		float width = 0, height = 0;
		item->GetContentSize(&width, &height);
		float extra = 0;
		if (item->fShortcut != 0) {
			char text[16];
			snprintf(text, sizeof(text), "Alt+%c", item->fShortcut);
			extra = std::ceil(StringWidth(text)) + 12;
		}
		widest = std::max(widest,
			BMenuItem::kLeftMargin + std::ceil(width) + BMenuItem::kRightMargin + extra);
		heights.push_back(std::ceil(height) + BMenuItem::kTopPadding + BMenuItem::kBottomPadding);
	}
	widest = std::max(widest, 40.0f);
	float top = kMenuBorder;
	for (size_t i = 0; i < fItems.size(); i++) {
		fItems[i]->fFrame = BRect(kMenuBorder, top, kMenuBorder + widest - 1, top + heights[i] - 1);
		top += heights[i];
	}
	fLayoutValid = true;
}

void BMenu::GetPreferredSize(float* width, float* height)
{
	LayoutItems();
	float w = 40 + 2 * kMenuBorder, h = 2 * kMenuBorder + 8;
	if (!fItems.empty()) {
		w = fItems.back()->fFrame.right + 1 + kMenuBorder;
		h = fItems.back()->fFrame.bottom + 1 + kMenuBorder;
	}
	if (width != NULL)
		*width = w - 1;
	if (height != NULL)
		*height = h - 1;
}

void BMenu::ResizeToPreferred()
{
	float width, height;
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
}

BMenuItem* BMenu::ItemAtPoint(BPoint where) const
{
	if (!fLayoutValid)
		return NULL;
	for (BMenuItem* item : fItems) {
		if (item->fFrame.Contains(where))
			return (item->IsSeparator() || !item->IsEnabled() || !fEnabled) ? NULL : item;
	}
	return NULL;
}

void BMenu::SelectItem(BMenuItem* item)
{
	if (item == fSelected)
		return;
	if (fSelected != NULL)
		fSelected->Highlight(false);
	fSelected = item;
	if (item != NULL)
		item->Highlight(true);
}

BMenuItem* BMenu::NextSelectable(BMenuItem* from, bool forward) const
{
	int32 count = CountItems();
	if (count == 0)
		return NULL;
	int32 start = from != NULL ? IndexOf(from) : (forward ? -1 : count);
	for (int32 step = 1; step <= count; step++) {
		int32 index = ((start + (forward ? step : -step)) % count + count) % count;
		BMenuItem* item = fItems[index];
		if (!item->IsSeparator() && item->IsEnabled())
			return item;
	}
	return NULL;
}

void BMenu::Draw(BRect updateRect)
{
	if (!fLayoutValid)
		LayoutItems();
	StylePainter::DrawMenuBackground(this, Bounds());
	for (BMenuItem* item : fItems) {
		if (item->fFrame.Intersects(updateRect))
			item->Draw();
	}
	SetDrawingMode(B_OP_COPY);
}

void BMenu::AttachedToWindow()
{
	LayoutItems();
	BView::AttachedToWindow();
}

void BMenu::MouseDown(BPoint where)
{
	fPressSeen = true;
	SelectItem(ItemAtPoint(where));
}

void BMenu::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	fPointerMoved = true;
	if (transit == B_EXITED_VIEW || transit == B_OUTSIDE_VIEW) {
		SelectItem(NULL);
		return;
	}
	SelectItem(ItemAtPoint(where));
}

void BMenu::MouseUp(BPoint where)
{
	BMenuItem* item = ItemAtPoint(where);
	bool dragged = fOpenButtons != 0 && fPointerMoved;
	if (item != NULL && (fPressSeen || dragged))
		Choose(item);
}

void BMenu::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes != 1) {
		BView::KeyDown(bytes, numBytes);
		return;
	}
	switch (bytes[0]) {
		case B_UP_ARROW:
			SelectItem(NextSelectable(fSelected, false));
			break;
		case B_DOWN_ARROW:
			SelectItem(NextSelectable(fSelected, true));
			break;
		case B_HOME:
			SelectItem(NextSelectable(NULL, true));
			break;
		case B_END:
			SelectItem(NextSelectable(NULL, false));
			break;
		case B_ENTER:
		case B_SPACE:
			if (fSelected != NULL)
				Choose(fSelected);
			break;
		case B_ESCAPE:
			Choose(NULL);
			break;
		default:
			BView::KeyDown(bytes, numBytes);
			break;
	}
}

void BMenu::ItemInvoked(BMenuItem* item)
{
	if (fRadioMode)
		item->SetMarked(true);
}

void BMenu::Choose(BMenuItem* item)
{
	if (fTracker != NULL) {
		fTracker->Finish(item);
		return;
	}
	if (item == NULL)
		return;
	ItemInvoked(item);
	BMessage* message = item->Message();
	if (message == NULL)
		return;
	BMessage copy(*message);
	copy.AddInt64("when", system_time());
	copy.AddPointer("source", item);
	copy.AddInt32("index", IndexOf(item));
	if (item->HasTarget())
		item->Invoke(&copy);
	else if (Window() != NULL)
		Window()->PostMessage(&copy);
}

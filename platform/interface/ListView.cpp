// The list view: item tops kept as a lazily extended prefix sum, drawing of
// the items that meet the update area, selection by pointer and keys, and
// the vertical scroll bar kept in step with the content.
#include "ListView.h"

#include <algorithm>
#include <cmath>

#include <Font.h>
#include <ListItem.h>
#include <Message.h>
#include <OS.h>
#include <ScrollBar.h>
#include <StylePainter.h>
#include <Window.h>

using platform::StylePainter;

BListView::BListView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
	:
	BView(frame, name, resizingMode, flags),
	fValidTops(0),
	fSelected(-1),
	fTopInset(0),
	fSelectionMessage(NULL)
{
	SetViewColor(StylePainter::kFieldBackground);
}

BListView::~BListView()
{
	delete fSelectionMessage;
}

bool BListView::AddItem(BListItem* item)
{
	return AddItem(item, CountItems());
}

bool BListView::AddItem(BListItem* item, int32 index)
{
	if (item == NULL || index < 0 || index > CountItems())
		return false;
	BFont font;
	GetFont(&font);
	item->Update(this, &font);
	fItems.insert(fItems.begin() + index, item);
	if (fSelected >= index)
		fSelected++;
	ItemsChanged(index);
	return true;
}

bool BListView::AddList(const std::vector<BListItem*>& items)
{
	if (std::find(items.begin(), items.end(), nullptr) != items.end())
		return false;
	BFont font;
	GetFont(&font);
	int32 from = CountItems();
	fItems.reserve(fItems.size() + items.size());
	for (BListItem* item : items) {
		item->Update(this, &font);
		fItems.push_back(item);
	}
	ItemsChanged(from);
	return true;
}

bool BListView::ReplaceItems(const std::vector<BListItem*>& items)
{
	if (std::find(items.begin(), items.end(), nullptr) != items.end())
		return false;
	for (BListItem* item : fItems)
		item->Deselect();
	fSelected = -1;
	BFont font;
	GetFont(&font);
	for (BListItem* item : items)
		item->Update(this, &font);
	fItems = items;
	fValidTops = 0;
	UpdateScrollBar();
	Invalidate();
	return true;
}

BListItem* BListView::RemoveItem(int32 index)
{
	if (index < 0 || index >= CountItems())
		return NULL;
	BListItem* item = fItems[index];
	fItems.erase(fItems.begin() + index);
	item->Deselect();
	bool selectionLost = fSelected == index;
	if (fSelected > index)
		fSelected--;
	else if (selectionLost)
		fSelected = -1;
	ItemsChanged(index);
	if (selectionLost)
		SelectionChanged();
	return item;
}

bool BListView::RemoveItem(BListItem* item)
{
	return RemoveItem(IndexOf(item)) != NULL;
}

void BListView::MakeEmpty()
{
	for (BListItem* item : fItems)
		item->Deselect();
	bool hadSelection = fSelected >= 0;
	fItems.clear();
	fSelected = -1;
	ItemsChanged(0);
	if (hadSelection)
		SelectionChanged();
}

BListItem* BListView::ItemAt(int32 index) const
{
	return index >= 0 && index < CountItems() ? fItems[index] : NULL;
}

int32 BListView::IndexOf(const BListItem* item) const
{
	auto found = std::find(fItems.begin(), fItems.end(), item);
	return found == fItems.end() ? -1 : (int32)(found - fItems.begin());
}

void BListView::LayoutFrom(int32 index) const
{
	int32 count = (int32)fItems.size();
	fTops.resize(count);
	for (int32 i = std::max<int32>(fValidTops, 0); i < count; i++)
		fTops[i] = i == 0 ? 0 : fTops[i - 1] + fItems[i - 1]->Height();
	fValidTops = count;
}

int32 BListView::IndexOf(BPoint point) const
{
	if (fItems.empty() || point.y < fTopInset)
		return -1;
	LayoutFrom(0);
	float y = point.y - fTopInset;
	auto after = std::upper_bound(fTops.begin(), fTops.end(), y);
	if (after == fTops.begin())
		return -1;
	int32 index = (int32)(after - fTops.begin()) - 1;
	return y < fTops[index] + fItems[index]->Height() ? index : -1;
}

BRect BListView::ItemFrame(int32 index) const
{
	if (index < 0 || index >= CountItems())
		return BRect();
	LayoutFrom(0);
	BRect bounds = Bounds();
	float top = fTopInset + fTops[index];
	return BRect(bounds.left, top, bounds.right, top + fItems[index]->Height() - 1);
}

float BListView::ContentHeight() const
{
	if (fItems.empty())
		return fTopInset;
	LayoutFrom(0);
	return fTopInset + fTops.back() + fItems.back()->Height();
}

void BListView::InvalidateItem(int32 index)
{
	BRect frame = ItemFrame(index);
	if (frame.IsValid())
		Invalidate(frame);
}

void BListView::ItemHeightChanged(int32 index)
{
	if (index >= 0 && index < CountItems())
		ItemsChanged(index);
}

void BListView::ItemsChanged(int32 from)
{
	fValidTops = std::min(fValidTops, from);
	UpdateScrollBar();
	// Everything from the first changed item down moves.
	BRect bounds = Bounds();
	BRect area = ItemsArea();
	if (from < CountItems()) {
		LayoutFrom(0);
		area.top = std::max(area.top, fTopInset + fTops[from]);
	} else if (!fItems.empty()) {
		area.top = std::max(area.top, ContentHeight());
	}
	area.right = bounds.right;
	if (area.IsValid())
		Invalidate(area);
}

BRect BListView::ItemsArea() const
{
	BRect bounds = Bounds();
	bounds.top += fTopInset;
	return bounds;
}

void BListView::SetTopInset(float inset)
{
	fTopInset = std::max(0.0f, inset);
	UpdateScrollBar();
	Invalidate();
}

BScrollBar* BListView::VerticalBar() const
{
	BView* parent = Parent();
	if (parent == NULL)
		return NULL;
	for (int32 i = 0; i < parent->CountChildren(); i++) {
		BScrollBar* bar = dynamic_cast<BScrollBar*>(parent->ChildAt(i));
		if (bar != NULL && bar->Target() == this && bar->Orientation() == B_VERTICAL)
			return bar;
	}
	return NULL;
}

void BListView::UpdateScrollBar()
{
	float visible = Bounds().Height() + 1;
	float content = ContentHeight();
	float maxScroll = std::max(0.0f, content - visible);
	BScrollBar* bar = VerticalBar();
	if (bar == NULL) {
		if (Bounds().top > maxScroll)
			ScrollTo(Bounds().left, maxScroll);
		return;
	}
	float step = fItems.empty() ? 16 : fItems.front()->Height();
	bar->SetSteps(step, std::max(step, visible - fTopInset - step));
	bar->SetProportion(content > 0 ? visible / content : 1);
	bar->SetRange(0, maxScroll);
}

void BListView::ScrollToY(float y)
{
	float maxScroll = std::max(0.0f, ContentHeight() - (Bounds().Height() + 1));
	y = std::clamp(y, 0.0f, maxScroll);
	if (BScrollBar* bar = VerticalBar())
		bar->SetValue(y);
	else
		ScrollTo(Bounds().left, y);
}

void BListView::ScrollToItem(int32 index)
{
	BRect frame = ItemFrame(index);
	if (!frame.IsValid())
		return;
	BRect area = ItemsArea();
	// Items sit below the inset, which stays on top of the visible area.
	if (frame.top < area.top || frame.Height() > area.Height())
		ScrollToY(frame.top - fTopInset);
	else if (frame.bottom > area.bottom)
		ScrollToY(frame.bottom - Bounds().Height());
}

void BListView::Select(int32 index)
{
	if (index < -1 || index >= CountItems())
		return;
	if (index == fSelected)
		return;
	if (fSelected >= 0) {
		fItems[fSelected]->Deselect();
		InvalidateItem(fSelected);
	}
	fSelected = index;
	if (index >= 0) {
		fItems[index]->Select();
		InvalidateItem(index);
	}
	SelectionChanged();
	if (fSelectionMessage != NULL)
		Send(fSelectionMessage);
}

void BListView::SetSelectionMessage(BMessage* message)
{
	if (message == fSelectionMessage)
		return;
	delete fSelectionMessage;
	fSelectionMessage = message;
}

status_t BListView::Send(BMessage* message)
{
	BMessage copy(*message);
	copy.AddInt64("when", system_time());
	copy.AddPointer("source", this);
	copy.AddInt32("index", fSelected);
	if (HasTarget())
		return BInvoker::Invoke(&copy);
	BWindow* window = Window();
	return window != NULL ? window->PostMessage(&copy) : B_BAD_PORT_ID;
}

status_t BListView::Invoke(BMessage* message)
{
	BMessage* source = message != NULL ? message : Message();
	if (source == NULL)
		return B_BAD_VALUE;
	return Send(source);
}

void BListView::SelectionChanged()
{
}

void BListView::DrawItemAt(int32 index, BRect frame)
{
	BListItem* item = fItems[index];
	StylePainter::DrawListRowBackground(this, frame, item->IsSelected());
	item->DrawItem(this, frame, false);
}

void BListView::Draw(BRect updateRect)
{
	if (fItems.empty())
		return;
	LayoutFrom(0);
	BRect bounds = Bounds();
	float top = std::max(updateRect.top, bounds.top + fTopInset);
	// Past the last item nothing is left to draw.
	int32 first = IndexOf(BPoint(0, top));
	if (first < 0)
		return;
	for (int32 i = first; i < CountItems(); i++) {
		float itemTop = fTopInset + fTops[i];
		if (itemTop > updateRect.bottom)
			break;
		DrawItemAt(i, BRect(bounds.left, itemTop, bounds.right, itemTop + fItems[i]->Height() - 1));
	}
}

void BListView::MouseDown(BPoint where)
{
	if (!IsFocus())
		MakeFocus(true);
	// Whatever lies under the inset (the header) is hidden from the pointer.
	if (where.y < Bounds().top + fTopInset)
		return;
	int32 index = IndexOf(where);
	if (index < 0)
		return;
	int32 clicks = 1;
	if (Window() != NULL && Window()->CurrentMessage() != NULL)
		Window()->CurrentMessage()->FindInt32("clicks", &clicks);
	bool again = index == fSelected;
	Select(index);
	if (clicks >= 2 && again)
		Invoke();
}

int32 BListView::ItemsPerPage() const
{
	float row = fItems.empty() ? 16 : fItems.front()->Height();
	return std::max<int32>(1, (int32)std::floor((ItemsArea().Height() + 1) / row));
}

void BListView::MoveSelectionTo(int32 index)
{
	if (fItems.empty())
		return;
	index = std::clamp<int32>(index, 0, CountItems() - 1);
	Select(index);
	ScrollToItem(index);
}

void BListView::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes != 1) {
		BView::KeyDown(bytes, numBytes);
		return;
	}
	int32 last = CountItems() - 1;
	switch (bytes[0]) {
		case B_UP_ARROW:
			MoveSelectionTo(fSelected < 0 ? last : fSelected - 1);
			break;
		case B_DOWN_ARROW:
			MoveSelectionTo(fSelected + 1);
			break;
		case B_PAGE_UP:
			MoveSelectionTo(fSelected < 0 ? 0 : fSelected - (ItemsPerPage() - 1));
			break;
		case B_PAGE_DOWN:
			MoveSelectionTo(fSelected < 0 ? 0 : fSelected + (ItemsPerPage() - 1));
			break;
		case B_HOME:
			MoveSelectionTo(0);
			break;
		case B_END:
			MoveSelectionTo(last);
			break;
		case B_ENTER:
			if (fSelected >= 0)
				Invoke();
			break;
		default:
			BView::KeyDown(bytes, numBytes);
	}
}

void BListView::AttachedToWindow()
{
	BView::AttachedToWindow();
	UpdateScrollBar();
}

void BListView::FrameResized(float width, float height)
{
	BView::FrameResized(width, height);
	UpdateScrollBar();
}

void BListView::MakeFocus(bool focus)
{
	bool was = IsFocus();
	BView::MakeFocus(focus);
	if (was != IsFocus() && fSelected >= 0)
		InvalidateItem(fSelected);
}

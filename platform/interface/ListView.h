// BListView: a scrolling list of items with one selected item. Only the
// items that meet the area being drawn are drawn, and the item under a
// point is found by binary search over the items' tops, so a list of
// hundreds of thousands of rows draws and scrolls as fast as a short one.
//
// Input: a click selects the item under the pointer, a double click (or
// Enter) invokes the selection; Up, Down, Page Up, Page Down, Home and End
// move the selection and scroll it into view; the wheel scrolls (through
// the scroll view around the list). The selection message (when set) is
// sent each time the selection changes, the invocation message on Invoke,
// each with "index" (the selected item, -1 for none), "when" and "source",
// to the invoker's target or, without one, to the window.
//
// Scroll bars: a BScrollBar whose target is the list (the bars of a
// BScrollView around it) gets its range, proportion and steps from the list
// whenever the items or the list's size change; the list scrolls through
// that bar, so the bar always shows where the list is.
//
// Threads: a view; used by the thread holding its window's lock. The list
// owns no items: MakeEmpty and RemoveItem hand them back to the caller.
#pragma once

#include <vector>

#include <Invoker.h>
#include <View.h>

class BListItem;
class BScrollBar;

class BListView : public BView, public BInvoker {
public:
	BListView(BRect frame, const char* name,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE | B_FRAME_EVENTS);
	virtual ~BListView();

	// --- items ----------------------------------------------------------
	bool AddItem(BListItem* item);
	bool AddItem(BListItem* item, int32 index);
	// Appends many items at once (one layout pass instead of one per item).
	bool AddList(const std::vector<BListItem*>& items);
	// Replaces every item by `items` in one pass, keeping the scroll
	// position where the new content allows it; the selection is cleared
	// without a selection message (the caller may select again).
	bool ReplaceItems(const std::vector<BListItem*>& items);
	BListItem* RemoveItem(int32 index);
	bool RemoveItem(BListItem* item);
	// Removes every item (the caller deletes them).
	void MakeEmpty();
	int32 CountItems() const { return (int32)fItems.size(); }
	bool IsEmpty() const { return fItems.empty(); }
	BListItem* ItemAt(int32 index) const;
	int32 IndexOf(const BListItem* item) const;
	// The item under `point` (view coordinates), -1 for none.
	int32 IndexOf(BPoint point) const;
	BRect ItemFrame(int32 index) const;
	// Redraws one item (after its contents changed).
	void InvalidateItem(int32 index);
	// Tells the list an item's height may have changed.
	void ItemHeightChanged(int32 index);

	// --- selection ------------------------------------------------------
	// Selects the item (deselecting the previous one); -1 deselects all.
	void Select(int32 index);
	void DeselectAll() { Select(-1); }
	int32 CurrentSelection() const { return fSelected; }
	bool IsItemSelected(int32 index) const { return index >= 0 && index == fSelected; }
	// Scrolls just enough for the item to be wholly visible.
	void ScrollToItem(int32 index);
	void ScrollToSelection() { ScrollToItem(fSelected); }

	// Takes ownership; NULL sends nothing.
	void SetSelectionMessage(BMessage* message);
	BMessage* SelectionMessage() const { return fSelectionMessage; }
	void SetInvocationMessage(BMessage* message) { SetMessage(message); }
	BMessage* InvocationMessage() const { return Message(); }
	status_t Invoke(BMessage* message = NULL) override;

	// Height of the content (all items and the top inset).
	float ContentHeight() const;

	// --- hooks ----------------------------------------------------------
	// After the selection changed by the user or by Select.
	virtual void SelectionChanged();

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void AttachedToWindow() override;
	void FrameResized(float width, float height) override;
	void MakeFocus(bool focus = true) override;

protected:
	// Room kept above the first item, drawn over by subclasses (a column
	// header). The inset stays at the top of the visible area, so the
	// visible part for items is the bounds without it.
	void SetTopInset(float inset);
	float TopInset() const { return fTopInset; }
	// The part of the bounds items show in.
	BRect ItemsArea() const;
	// Draws one item; the default paints the row background and calls the
	// item's DrawItem.
	virtual void DrawItemAt(int32 index, BRect frame);

private:
	void LayoutFrom(int32 index) const;
	void ItemsChanged(int32 from);
	void UpdateScrollBar();
	BScrollBar* VerticalBar() const;
	void ScrollToY(float y);
	// Selects and scrolls to `index` clamped into the list, as the keys do.
	void MoveSelectionTo(int32 index);
	int32 ItemsPerPage() const;
	status_t Send(BMessage* message);

	std::vector<BListItem*> fItems;
	// fTops[i] is item i's top (without the inset); valid below fValidTops.
	mutable std::vector<float> fTops;
	mutable int32 fValidTops;
	int32 fSelected;
	float fTopInset;
	BMessage* fSelectionMessage;
};

// BMenu: a view that shows a list of menu items in a column, owns them and
// deletes them with itself. Pop-up menus (BPopUpMenu) open one in a window
// of its own and track the pointer and keys in it.
//
// Threads: a menu is used by one thread at a time: the thread that built it
// until it opens, the menu window's thread while it is open, and the caller
// of Go again once Go has returned.
#pragma once

#include <vector>

#include <View.h>

class BMenuItem;
class BMessenger;

namespace platform {
class MenuTracker;
}

enum menu_layout {
	B_ITEMS_IN_ROW = 0,
	B_ITEMS_IN_COLUMN,
	B_ITEMS_IN_MATRIX,
};

class BMenu : public BView {
public:
	BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
	virtual ~BMenu();

	// The menu takes ownership of the item; false (and no ownership) for
	// NULL, an item that is in a menu already, or a bad index.
	bool AddItem(BMenuItem* item);
	bool AddItem(BMenuItem* item, int32 index);
	bool AddSeparatorItem();
	// Take the item out without deleting it; the caller owns it again.
	bool RemoveItem(BMenuItem* item);
	BMenuItem* RemoveItem(int32 index);
	// Removes `count` items from `index` on, deleting them when asked.
	bool RemoveItems(int32 index, int32 count, bool deleteItems = false);

	BMenuItem* ItemAt(int32 index) const;
	int32 CountItems() const { return (int32)fItems.size(); }
	int32 IndexOf(const BMenuItem* item) const;
	// The first item with this label (compared byte for byte) or command.
	BMenuItem* FindItem(const char* label) const;
	BMenuItem* FindItem(uint32 command) const;
	BMenuItem* FindMarked() const;

	void SetRadioMode(bool on);
	bool IsRadioMode() const { return fRadioMode; }
	void SetLabelFromMarked(bool on);
	bool IsLabelFromMarked() const { return fLabelFromMarked; }
	menu_layout Layout() const { return fLayout; }

	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const { return fEnabled; }

	status_t SetTargetForItems(BHandler* handler);
	status_t SetTargetForItems(BMessenger messenger);

	// Lays the items out and gives the size the menu wants (frame Width()
	// and Height()).
	void GetPreferredSize(float* width, float* height);
	void ResizeToPreferred();

	// The selectable item under `where` (menu coordinates), or NULL.
	BMenuItem* ItemAtPoint(BPoint where) const;
	// The highlighted item, or NULL; selecting one unhighlights the other.
	BMenuItem* SelectedItem() const { return fSelected; }
	void SelectItem(BMenuItem* item);

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void AttachedToWindow() override;

protected:
	// Called with the chosen item when tracking ends with a choice. The
	// default marks it in radio mode.
	virtual void ItemInvoked(BMenuItem* item);

private:
	friend class BMenuItem;
	friend class platform::MenuTracker;

	void InvalidateLayout();
	void LayoutItems();
	// The next selectable item after (or before) `from`, wrapping around.
	BMenuItem* NextSelectable(BMenuItem* from, bool forward) const;
	void ItemMarked(BMenuItem* item);
	// Ends tracking with `item` (NULL: dismissed). Without a tracker (a
	// menu embedded in a window) the item's message is sent directly.
	void Choose(BMenuItem* item);

	std::vector<BMenuItem*> fItems;
	menu_layout fLayout;
	bool fRadioMode;
	bool fLabelFromMarked;
	bool fEnabled;
	bool fLayoutValid;
	BMenuItem* fSelected;
	platform::MenuTracker* fTracker;
	// Tracking state: a release chooses only after a press in the menu, or
	// after the pointer moved with the button that was held when the menu
	// opened, so the release of the click that opened it chooses nothing.
	bool fPressSeen;
	uint32 fOpenButtons;
	bool fPointerMoved;
};

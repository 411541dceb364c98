// BListItem and BStringItem: the rows of a BListView. An item knows its
// height and draws itself into the list view it belongs to; the list keeps
// its selection state on it.
//
// Threads: an item added to a list belongs to the list (its window's
// thread); a detached item to whoever made it.
#pragma once

#include <string>

#include <Rect.h>
#include <SupportDefs.h>

class BFont;
class BView;

class BListItem {
public:
	BListItem();
	virtual ~BListItem();

	float Height() const { return fHeight; }
	float Width() const { return fWidth; }
	void SetHeight(float height) { fHeight = height; }
	void SetWidth(float width) { fWidth = width; }
	bool IsSelected() const { return fSelected; }
	void Select() { fSelected = true; }
	void Deselect() { fSelected = false; }

	// Draws the item into `owner` at `frame` (the owner's coordinates).
	// `complete` asks for the background as well; the list view always
	// paints the row background first and passes false.
	virtual void DrawItem(BView* owner, BRect frame, bool complete = false) = 0;
	// Called when the item joins a list, with the list's font: the item sets
	// its height (and width) from it.
	virtual void Update(BView* owner, const BFont* font);

private:
	float fHeight;
	float fWidth;
	bool fSelected;
};

// One line of text.
class BStringItem : public BListItem {
public:
	explicit BStringItem(const char* text);
	virtual ~BStringItem();

	void SetText(const char* text) { fText = text != NULL ? text : ""; }
	const char* Text() const { return fText.c_str(); }

	void DrawItem(BView* owner, BRect frame, bool complete = false) override;
	void Update(BView* owner, const BFont* font) override;

private:
	std::string fText;
};

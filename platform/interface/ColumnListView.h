// BColumnListView: a list of rows with columns under a header of titles.
// Each row (BRow) holds one text per column, and a colour for the columns
// that show a swatch. It is a BListView, so scrolling, selection, the keys,
// double clicks and the messages are the list's; it only draws rows in
// columns and keeps the header at the top of the visible area. Only the
// visible rows are drawn, and a row's text is cut (with "…") to its
// column.
//
// Threads: a view; used by the thread holding its window's lock. Columns
// belong to the view; rows, as items, to the caller.
#pragma once

#include <string>
#include <vector>

#include <GraphicsDefs.h>
#include <ListItem.h>
#include <ListView.h>

class BColumn {
public:
	enum Kind { kText, kSwatch };

	BColumn(const char* title, float width, Kind kind = kText);

	const char* Title() const { return fTitle.c_str(); }
	float Width() const { return fWidth; }
	void SetWidth(float width) { fWidth = width < 4 ? 4 : width; }
	Kind ColumnKind() const { return fKind; }

private:
	std::string fTitle;
	float fWidth;
	Kind fKind;
};

class BRow : public BListItem {
public:
	BRow();
	virtual ~BRow();

	// Texts by column index; a column without a text shows nothing.
	void SetField(int32 column, const char* text);
	const char* FieldAt(int32 column) const;
	int32 CountFields() const { return (int32)fFields.size(); }
	// The colour swatch columns show.
	void SetColor(rgb_color color) { fColor = color; }
	rgb_color Color() const { return fColor; }

	// Draws into a BColumnListView (anything else gets the first text).
	void DrawItem(BView* owner, BRect frame, bool complete = false) override;

private:
	std::vector<std::string> fFields;
	rgb_color fColor;
};

class BColumnListView : public BListView {
public:
	BColumnListView(BRect frame, const char* name,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE | B_FRAME_EVENTS);
	virtual ~BColumnListView();

	// Takes ownership; columns are laid out left to right in the order
	// added, the last one reaching to the right edge.
	void AddColumn(BColumn* column);
	int32 CountColumns() const { return (int32)fColumns.size(); }
	BColumn* ColumnAt(int32 index) const;
	// Left and right edges of a column in view coordinates.
	void GetColumnEdges(int32 index, float* left, float* right) const;

	bool AddRow(BRow* row) { return AddItem(row); }
	bool AddRow(BRow* row, int32 index) { return AddItem(row, index); }
	BRow* RowAt(int32 index) const { return static_cast<BRow*>(ItemAt(index)); }
	int32 CountRows() const { return CountItems(); }
	float HeaderHeight() const { return TopInset(); }

	void Draw(BRect updateRect) override;

	// `text` cut to at most `width` pixels of the view's font, ending in
	// "…" when cut (whole code points only).
	static std::string FitText(const BView* view, const char* text, float width);

private:
	std::vector<BColumn*> fColumns;
};

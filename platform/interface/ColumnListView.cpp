// The column list: columns and their edges, rows drawn cell by cell with
// their text cut to the column, and the header kept on top.
#include "ColumnListView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <Font.h>
#include <StylePainter.h>

using platform::StylePainter;

namespace {
constexpr float kCellPadding = 4;
constexpr char kEllipsis[] = "\xE2\x80\xA6";
}

BColumn::BColumn(const char* title, float width, Kind kind)
	:
	fTitle(title != NULL ? title : ""),
	fWidth(width < 4 ? 4 : width),
	fKind(kind)
{
}

BRow::BRow()
	:
	fColor(make_color(0, 0, 0))
{
}

BRow::~BRow()
{
}

void BRow::SetField(int32 column, const char* text)
{
	if (column < 0)
		return;
	if ((int32)fFields.size() <= column)
		fFields.resize(column + 1);
	fFields[column] = text != NULL ? text : "";
}

const char* BRow::FieldAt(int32 column) const
{
	return column >= 0 && column < (int32)fFields.size() ? fFields[column].c_str() : "";
}

void BRow::DrawItem(BView* owner, BRect frame, bool complete)
{
	if (complete)
		StylePainter::DrawListRowBackground(owner, frame, IsSelected());
	owner->SetHighColor(StylePainter::kText);
	owner->SetLowColor(IsSelected() ? StylePainter::kSelection : StylePainter::kFieldBackground);
	float baseline = StylePainter::CenteredBaseline(owner, frame);
	BColumnListView* list = dynamic_cast<BColumnListView*>(owner);
	if (list == NULL) {
		owner->DrawString(FieldAt(0), BPoint(frame.left + kCellPadding, baseline));
		return;
	}
	for (int32 i = 0; i < list->CountColumns(); i++) {
		float left, right;
		list->GetColumnEdges(i, &left, &right);
		if (left > frame.right)
			break;
		BColumn* column = list->ColumnAt(i);
		if (column->ColumnKind() == BColumn::kSwatch) {
			float size = std::min(frame.Height() - 5, right - left - 2 * kCellPadding);
			float top = std::floor(frame.top + (frame.Height() - size) / 2);
			BRect swatch(left + kCellPadding, top, left + kCellPadding + size, top + size);
			owner->SetHighColor(fColor);
			owner->FillRect(swatch);
			owner->SetHighColor(StylePainter::kFrame);
			owner->StrokeRect(swatch);
			owner->SetHighColor(StylePainter::kText);
			continue;
		}
		std::string text = BColumnListView::FitText(owner, FieldAt(i),
			right - left + 1 - 2 * kCellPadding);
		owner->DrawString(text.c_str(), BPoint(left + kCellPadding, baseline));
	}
}

BColumnListView::BColumnListView(BRect frame, const char* name, uint32 resizingMode,
	uint32 flags)
	:
	BListView(frame, name, resizingMode, flags)
{
	BFont font;
	GetFont(&font);
	font_height fh;
	font.GetHeight(&fh);
	SetTopInset(std::ceil(fh.ascent) + std::ceil(fh.descent) + 6);
}

BColumnListView::~BColumnListView()
{
	for (BColumn* column : fColumns)
		delete column;
}

void BColumnListView::AddColumn(BColumn* column)
{
	if (column == NULL)
		return;
	fColumns.push_back(column);
	Invalidate();
}

BColumn* BColumnListView::ColumnAt(int32 index) const
{
	return index >= 0 && index < CountColumns() ? fColumns[index] : NULL;
}

void BColumnListView::GetColumnEdges(int32 index, float* left, float* right) const
{
	BRect bounds = Bounds();
	float x = 0;
	for (int32 i = 0; i < index && i < CountColumns(); i++)
		x += fColumns[i]->Width();
	*left = x;
	bool last = index == CountColumns() - 1;
	*right = last ? std::max(x + fColumns[index]->Width() - 1, bounds.right)
				  : x + (index < CountColumns() ? fColumns[index]->Width() : 0) - 1;
}

std::string BColumnListView::FitText(const BView* view, const char* text, float width)
{
	if (text == NULL || width <= 0)
		return std::string();
	size_t length = strlen(text);
	if (view->StringWidth(text, (int32)length) <= width)
		return std::string(text, length);
	float room = width - view->StringWidth(kEllipsis);
	// The longest prefix of whole code points that fits, by bisection over
	// the code point starts.
	std::vector<size_t> starts;
	for (size_t i = 0; i < length; i++) {
		if (((unsigned char)text[i] & 0xC0) != 0x80)
			starts.push_back(i);
	}
	size_t low = 0, high = starts.size();
	while (low < high) {
		size_t middle = (low + high + 1) / 2;
		size_t bytes = middle < starts.size() ? starts[middle] : length;
		if (view->StringWidth(text, (int32)bytes) <= room)
			low = middle;
		else
			high = middle - 1;
	}
	size_t bytes = low < starts.size() ? starts[low] : length;
	if (room <= 0)
		bytes = 0;
	return std::string(text, bytes) + kEllipsis;
}

void BColumnListView::Draw(BRect updateRect)
{
	BListView::Draw(updateRect);
	BRect bounds = Bounds();
	float bottom = bounds.top + HeaderHeight() - 1;
	if (updateRect.top > bottom)
		return;
	for (int32 i = 0; i < CountColumns(); i++) {
		float left, right;
		GetColumnEdges(i, &left, &right);
		StylePainter::DrawColumnHeader(this, BRect(left, bounds.top, right, bottom),
			fColumns[i]->Title());
	}
	if (fColumns.empty())
		StylePainter::DrawColumnHeader(this, BRect(bounds.left, bounds.top, bounds.right, bottom), "");
}

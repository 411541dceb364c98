// BWindow's paint cycle: dirty rectangles collected by Invalidate, the walk
// of the view tree that draws them into the window's buffer, and presenting
// the result on the display once per turn of the loop.
#include <Window.h>

#include <vector>

#include <OS.h>
#include <View.h>

#include "Canvas.h"
#include "Display.h"
#include "WindowMessages.h"

using platform::Display;
using platform::PixelRect;

namespace {

// More separate dirty rectangles than this are merged into their bounding
// box: drawing a little more costs less than walking the tree many times.
constexpr size_t kMaxDirtyRects = 16;

void add_rect(std::vector<BRect>& list, BRect rect)
{
	if (!rect.IsValid())
		return;
	// Merge with every rectangle it touches until it touches none, so the
	// list stays disjoint-ish and short.
	bool merged = true;
	while (merged) {
		merged = false;
		for (size_t i = 0; i < list.size(); i++) {
			if (list[i].Contains(rect))
				return;
			if (list[i].InsetByCopy(-1, -1).Intersects(rect)) {
				rect = rect | list[i];
				list.erase(list.begin() + i);
				merged = true;
				break;
			}
		}
	}
	list.push_back(rect);
	if (list.size() > kMaxDirtyRects) {
		BRect all = list[0];
		for (const BRect& r : list)
			all = all | r;
		list.assign(1, all);
	}
}

}  // namespace

void BWindow::InvalidateWindowRect(BRect rect)
{
	rect = rect & Bounds();
	if (!rect.IsValid())
		return;
	add_rect(fInvalid, rect);
	ScheduleUpdate();
}

void BWindow::NotePresent(BRect rect)
{
	rect = rect & Bounds();
	if (!rect.IsValid())
		return;
	add_rect(fToPresent, rect);
	ScheduleUpdate();
}

void BWindow::ScheduleUpdate()
{
	// On the window's own thread the end of the turn comes by itself.
	if (!fEverShown || Thread() < 0 || find_thread(NULL) == Thread())
		return;
	if (!fUpdatePosted.exchange(true))
		PostMessage(platform::kMsgWindowUpdate);
}

void BWindow::DrawViewTree(BView* view, BRect dirty)
{
	BRect area = view->VisibleWindowRect() & dirty;
	if (!area.IsValid())
		return;
	fUpdateClip = area;
	rgb_color color = view->fViewColor;
	bool transparent = color.red == B_TRANSPARENT_COLOR.red && color.green == B_TRANSPARENT_COLOR.green
		&& color.blue == B_TRANSPARENT_COLOR.blue && color.alpha == B_TRANSPARENT_COLOR.alpha;
	if (!transparent) {
		platform::Paint paint{color, color, B_OP_COPY, B_SOLID_HIGH, 0, 0};
		fCanvas->FillRect(fCanvas->ToPixels(area), fCanvas->ToPixels(area), paint);
	}
	if (view->fFlags & B_WILL_DRAW)
		view->Draw(view->ConvertFromWindow(area));
	std::vector<BView*> children = view->fChildren;
	for (BView* child : children)
		DrawViewTree(child, dirty);
}

void BWindow::DrawPending()
{
	if (fInvalid.empty())
		return;
	std::vector<BRect> dirty;
	dirty.swap(fInvalid);
	fInUpdate = true;
	for (const BRect& rect : dirty)
		DrawViewTree(fTopView, rect);
	fInUpdate = false;
	for (const BRect& rect : dirty)
		add_rect(fToPresent, rect);
}

void BWindow::PresentPending()
{
	if (fToPresent.empty() || fDisplayWindow == NULL)
		return;
	std::vector<BRect> rects;
	rects.swap(fToPresent);
	// The display gets the damage in the buffer's pixels, converted as the
	// drawing was.
	for (BRect& rect : rects)
		rect = fCanvas->ToPixels(rect).ToRect();
	Display::Get()->Present(fDisplayWindow, fCanvas->Pixels(), fCanvas->Width(), fCanvas->Height(), rects,
		fCanvas->Scale());
}

void BWindow::UpdateIfNeeded()
{
	if (!IsLocked())
		return;
	DrawPending();
	PresentPending();
}

void BWindow::Flush()
{
	if (!IsLocked())
		return;
	PresentPending();
}

void BWindow::QueueDrained()
{
	DrawPending();
	PresentPending();
}

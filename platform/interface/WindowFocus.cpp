// BWindow's keyboard focus (Tab order over the navigable views) and
// activation.
#include <Window.h>

#include <algorithm>
#include <vector>

#include <View.h>

#include "Display.h"

using platform::Display;

void BWindow::NavigateFocus(bool forward)
{
	std::vector<BView*> list;
	for (BView* child : fTopView->fChildren)
		child->CollectNavigable(list);
	if (list.empty())
		return;
	auto it = std::find(list.begin(), list.end(), fFocus);
	size_t n = list.size();
	size_t next;
	if (it == list.end())
		next = forward ? 0 : n - 1;
	else
		next = ((size_t)(it - list.begin()) + (forward ? 1 : n - 1)) % n;
	list[next]->MakeFocus(true);
}

void BWindow::SetFocusView(BView* view)
{
	if (view != NULL)
		view->MakeFocus(true);
	else if (fFocus != NULL)
		fFocus->MakeFocus(false);
}

void BWindow::Activate(bool active)
{
	if (active && fDisplayWindow != NULL)
		Display::Get()->Activate(fDisplayWindow);
}

// The pointer locator: a never-shown window whose view is asked for the
// mouse. A window stays locked by its constructing thread until its loop
// starts, so the view may be queried here and the window deleted directly.
#include "mouseWin.h"

#include <Screen.h>
#include <View.h>

mouseWin::mouseWin(BPoint* point)
	:
	BWindow(BRect(-100, -100, -80, -89), "GetMouseWindow", B_TITLED_WINDOW,
		B_NOT_RESIZABLE | B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE),
	fPoint(point)
{
	BView* view = new BView(BRect(0, 0, 100, 100), "mouseView",
		B_FOLLOW_ALL_SIDES, B_NAVIGABLE);
	AddChild(view);

	uint32 buttons;
	view->GetMouse(fPoint, &buttons, true);
	*fPoint = ConvertToScreen(*fPoint);
}

mouseWin::~mouseWin()
{
}

BPoint
pointer_on_screen()
{
	BPoint where(0, 0);
	if (BScreen().GetPointer(&where) != B_OK)
		where = BPoint(0, 0);
	return where;
}

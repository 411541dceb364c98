// A throw-away window that is never shown: constructing it measures where
// the mouse pointer is, in screen coordinates. The label picker asks
// pointer_on_screen instead, which gives the same point without a window.
#pragma once

#include <Point.h>
#include <Window.h>

class mouseWin : public BWindow {
public:
	explicit mouseWin(BPoint* point);
	virtual ~mouseWin();

private:
	BPoint* fPoint;
};

// The pointer's screen position now, asked of the display directly (one
// query, no window, no view); (0, 0) when the display cannot say, as the
// window's view answers then too.
BPoint pointer_on_screen();

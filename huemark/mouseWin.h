// A throw-away window that is never shown: constructing it measures where
// the mouse pointer is, in screen coordinates, for the label picker.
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

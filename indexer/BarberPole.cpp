// The indexer's progress view: a striped tile that steps once per pulse.
#include "BarberPole.h"

#include <InterfaceDefs.h>

namespace {

// Each row is the row above rotated right by one bit, so shifting the rows
// by one is the same as moving every stripe one pixel sideways.
const pattern kStartTile = {{0x0F, 0x1E, 0x3C, 0x78, 0xF0, 0xE1, 0xC3, 0x87}};

}  // namespace

BarberPole::BarberPole(BRect frame, const char* name, uint32 resizingMode, uint32 flags,
	int direction)
	: BView(frame, name, resizingMode, flags),
	  fRunning(false),
	  fPattern(kStartTile),
	  fDirection(direction),
	  fBox(NULL)
{
	// The box gets the pole's frame numbers as its own frame inside the
	// pole. With the frames the indexer uses it lies outside the pole's
	// bounds and is never seen; the pole shows only what Pulse draws.
	fBox = new BBox(frame, NULL, B_FOLLOW_LEFT | B_FOLLOW_TOP,
		B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP, B_FANCY_BORDER);
	AddChild(fBox);
}

BarberPole::~BarberPole()
{
}

void BarberPole::Start()
{
	SetFlags(B_WILL_DRAW | B_PULSE_NEEDED);
	fRunning = true;
}

void BarberPole::Stop()
{
	SetFlags(B_WILL_DRAW);
	fRunning = false;
}

void BarberPole::Pulse()
{
	if (LockLooper()) {
		BRect bounds = Bounds();
		FillRect(bounds, B_SOLID_HIGH);
		FillRect(bounds.InsetByCopy(1, 1), fPattern);
		UnlockLooper();
	}
	AdvanceTile();
}

void BarberPole::AdvanceTile()
{
	if (fDirection == 0) {
		uint8 first = fPattern.data[0];
		for (int row = 0; row < 7; row++)
			fPattern.data[row] = fPattern.data[row + 1];
		fPattern.data[7] = first;
	} else {
		uint8 last = fPattern.data[7];
		for (int row = 7; row > 0; row--)
			fPattern.data[row] = fPattern.data[row - 1];
		fPattern.data[0] = last;
	}
}

// BarberPole: a small view that shows that work goes on without saying how
// much. At every pulse of its window it draws a one-pixel frame around a
// tile of diagonal stripes and then moves the stripes by one pixel.
//
// Threads: owned by a row of the indexer window; Start,
// Stop, IsRunning and Pulse all run on the window's thread. Pulse takes the
// window lock for its drawing, which nests there.
#pragma once

#include <Box.h>
#include <GraphicsDefs.h>
#include <View.h>

class BarberPole : public BView {
public:
	BarberPole(BRect frame, const char* name, uint32 resizingMode, uint32 flags, int direction);
	virtual ~BarberPole();

	void Pulse() override;

	void Start();
	void Stop();
	bool IsRunning() const { return fRunning; }

	// The current stripe tile, row 0 first.
	pattern Tile() const { return fPattern; }

private:
	void AdvanceTile();

	bool fRunning;
	pattern fPattern;
	int32 fDirection;
	BBox* fBox;
};

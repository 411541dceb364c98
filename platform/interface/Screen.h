// BScreen: the screen a window shows on, its size and the system colour map
// that 8-bit pictures are drawn through.
//
// Threads: any thread; every call asks the display or the immutable colour
// map.
#pragma once

#include <string>

#include <GraphicsDefs.h>
#include <InterfaceDefs.h>
#include <Point.h>
#include <Rect.h>

class BWindow;

class BScreen {
public:
	// Only the main screen exists; another id gives an invalid screen.
	explicit BScreen(screen_id id = B_MAIN_SCREEN_ID);
	explicit BScreen(BWindow* window);

	bool IsValid() const { return fValid; }
	status_t InitCheck() const { return fValid ? B_OK : B_ERROR; }
	screen_id ID() const { return B_MAIN_SCREEN_ID; }

	// (0, 0) to (width − 1, height − 1).
	BRect Frame() const;
	color_space ColorSpace() const { return B_RGB32; }
	const color_map* ColorMap() const { return system_colors(); }
	// The exact nearest opaque entry of the system colour map (never the
	// transparent index 255); alpha is ignored.
	uint8 IndexForColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255) const;
	uint8 IndexForColor(rgb_color color) const;
	rgb_color ColorForIndex(uint8 index) const;
	// Where the pointer is, in screen coordinates.
	status_t GetPointer(BPoint* where, uint32* buttons = NULL) const;
	// Screen pixels per coordinate unit (1, 1.25, 1.5, 2 ...). Frames, sizes
	// and fonts are all in these units, so a program needs it only to pick,
	// say, a larger picture to draw smoothly at the same size.
	float Scale() const;

	// Whether this process has a display or can open one (the first call
	// opens it, as the first window would). When not, `why`, if given,
	// names what was tried ("cannot open X display (DISPLAY is not set)"),
	// and a program can offer another way instead of ending: making a
	// window without a display ends the process.
	static bool DisplayAvailable(std::string* why = NULL);

private:
	bool fValid;
};

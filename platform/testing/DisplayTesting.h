// Test access to the display: find windows, read what they show, save them
// as PNG, and (on the offscreen display) move the pointer and inject mouse
// and keyboard input at screen coordinates. Reading pixels and saving PNGs
// work on either display, from the copy of the last frame presented.
//
// Every call may be made from any thread. Waiting calls take a timeout so a
// test fails instead of hanging.
#pragma once

#include <string>
#include <vector>

#include <GraphicsDefs.h>
#include <Point.h>
#include <Rect.h>
#include <SupportDefs.h>

namespace platform {
class DisplayWindow;
}

namespace platform::testing {

// Selects the offscreen display for this process only (child processes it
// starts open their own display as usual); to be called before the first
// window is made.
void use_offscreen_display();
// The interface scale of the offscreen display (snapped as snap_scale does);
// windows made afterwards draw at it. Without a call the scale comes from
// HUEMARK_SCALE, GDK_SCALE or QT_SCALE_FACTOR, else 1. The screen stays
// 1280 × 1024 pixels, so its logical frame shrinks as the scale grows.
// Injected input and window frames are logical units; pixels read back are
// the window's buffer pixels.
void set_offscreen_scale(float scale);

struct WindowInfo {
	std::string title;
	BRect frame;		// content area, screen coordinates
	bool visible;
	int32 type;		// window_type
};

// Windows known to the display, front-most first.
std::vector<WindowInfo> list_windows();

// Waits until a visible window with this title has presented a frame;
// NULL after `timeout` microseconds. The default timeouts are watchdogs,
// generous because a loaded machine only makes the wait longer.
DisplayWindow* find_window(const char* title, bigtime_t timeout = 30000000);
// Waits until no window with this title is known any more.
bool wait_window_closed(const char* title, bigtime_t timeout = 30000000);
// Waits until the window's front buffer differs from what it was when the
// call began, or `timeout` passes; true when it changed.
bool wait_for_new_frame(DisplayWindow* window, bigtime_t timeout = 2000000);

// Pixels of the last presented frame, in buffer pixels: window
// coordinates at scale 1, that many times them at another scale.
rgb_color pixel_at(DisplayWindow* window, int32 x, int32 y);
// 0x00RRGGBB pixels, row after row.
bool copy_pixels(DisplayWindow* window, std::vector<uint32>* pixels, int32* width, int32* height);
status_t save_png(DisplayWindow* window, const char* path);
status_t save_png(const std::vector<uint32>& pixels, int32 width, int32 height, const char* path);

// Input on the offscreen display (B_ERROR on the X display, where tests use
// xdotool). Coordinates are screen coordinates; the pointer moves there
// first. A press goes to the window holding the grab, else to the window
// where a button is already held, else to the front-most visible window
// under the pointer.
status_t set_pointer(BPoint screen, uint32 buttons = 0);
BPoint pointer();
status_t mouse_move(BPoint screen);
status_t mouse_down(BPoint screen, uint32 buttons = 1);
status_t mouse_up(BPoint screen);
status_t click(BPoint screen, uint32 buttons = 1);
status_t wheel(BPoint screen, float dy);
// UTF-8 text, one key press per character, to the window with the grab or
// the active window.
status_t type_text(const char* utf8);
// Named keys: "Enter", "Escape", "Tab", "Backspace", "Delete", "Left",
// "Right", "Up", "Down", "Home", "End", "Space"; modifiers as in B_KEY_DOWN.
status_t press_key(const char* name, uint32 modifiers = 0);

// Which window is active (gets keys) on the offscreen display.
DisplayWindow* active_window();

}  // namespace platform::testing

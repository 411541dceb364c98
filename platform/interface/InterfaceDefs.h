// Constants shared by windows, views and controls: resizing modes, view and
// window flags, window types, mouse buttons, key codes, modifiers and the
// small enums of the controls.
#pragma once

#include <SupportDefs.h>

// Resizing modes of a view: which of its edges follow which edge of the
// parent when the parent changes size. Each edge has a 4-bit field; the
// value says which parent edge it sticks to (0 = none, the edge keeps its
// distance to the parent's left/top).
enum : uint32 {
	_B_FOLLOW_NONE_EDGE = 0,
	_B_FOLLOW_LEFT_EDGE = 1,
	_B_FOLLOW_RIGHT_EDGE = 2,
	_B_FOLLOW_CENTER_EDGE = 3,
};
#define _B_RULE(left, top, right, bottom) \
	(((uint32)(left) << 12) | ((uint32)(top) << 8) | ((uint32)(right) << 4) | (uint32)(bottom))

enum : uint32 {
	B_FOLLOW_NONE = 0,
	B_FOLLOW_LEFT = _B_RULE(_B_FOLLOW_LEFT_EDGE, 0, _B_FOLLOW_LEFT_EDGE, 0),
	B_FOLLOW_RIGHT = _B_RULE(_B_FOLLOW_RIGHT_EDGE, 0, _B_FOLLOW_RIGHT_EDGE, 0),
	B_FOLLOW_LEFT_RIGHT = _B_RULE(_B_FOLLOW_LEFT_EDGE, 0, _B_FOLLOW_RIGHT_EDGE, 0),
	B_FOLLOW_H_CENTER = _B_RULE(_B_FOLLOW_CENTER_EDGE, 0, _B_FOLLOW_CENTER_EDGE, 0),
	B_FOLLOW_TOP = _B_RULE(0, _B_FOLLOW_LEFT_EDGE, 0, _B_FOLLOW_LEFT_EDGE),
	B_FOLLOW_BOTTOM = _B_RULE(0, _B_FOLLOW_RIGHT_EDGE, 0, _B_FOLLOW_RIGHT_EDGE),
	B_FOLLOW_TOP_BOTTOM = _B_RULE(0, _B_FOLLOW_LEFT_EDGE, 0, _B_FOLLOW_RIGHT_EDGE),
	B_FOLLOW_V_CENTER = _B_RULE(0, _B_FOLLOW_CENTER_EDGE, 0, _B_FOLLOW_CENTER_EDGE),
	B_FOLLOW_ALL_SIDES = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP_BOTTOM,
	B_FOLLOW_ALL = B_FOLLOW_ALL_SIDES,
};

// View flags.
enum : uint32 {
	B_FULL_UPDATE_ON_RESIZE = 0x80000000u,
	B_WILL_DRAW = 0x20000000u,
	B_PULSE_NEEDED = 0x10000000u,
	B_NAVIGABLE_JUMP = 0x08000000u,
	B_FRAME_EVENTS = 0x04000000u,
	B_NAVIGABLE = 0x02000000u,
	B_SUBPIXEL_PRECISE = 0x01000000u,
	B_DRAW_ON_CHILDREN = 0x00800000u,
	B_INPUT_METHOD_AWARE = 0x00400000u,
};

enum window_type {
	B_UNTYPED_WINDOW = 0,
	B_TITLED_WINDOW = 1,
	B_MODAL_WINDOW = 3,
	B_DOCUMENT_WINDOW = 11,
	B_BORDERED_WINDOW = 20,
	B_FLOATING_WINDOW = 21,
	// A borderless window above all others that holds the pointer grab while
	// it is shown; what menus open in.
	B_POPUP_MENU_WINDOW = 100,
};

// Window flags.
enum : uint32 {
	B_NOT_MOVABLE = 0x00000001,
	B_NOT_CLOSABLE = 0x00000020,
	B_NOT_ZOOMABLE = 0x00000040,
	B_NOT_MINIMIZABLE = 0x00004000,
	B_NOT_H_RESIZABLE = 0x00000200,
	B_NOT_V_RESIZABLE = 0x00000400,
	B_NOT_RESIZABLE = 0x00000002,
	B_AVOID_FOCUS = 0x00002000,
	B_WILL_ACCEPT_FIRST_CLICK = 0x00000010,
	B_OUTLINE_RESIZE = 0x00001000,
	B_ASYNCHRONOUS_CONTROLS = 0x00080000,
	B_QUIT_ON_WINDOW_CLOSE = 0x00100000,
};

enum : uint32 {
	B_CURRENT_WORKSPACE = 0,
	B_ALL_WORKSPACES = 0xffffffffu,
};

// Mouse buttons, as the "buttons" field of mouse messages carries them.
enum : uint32 {
	B_PRIMARY_MOUSE_BUTTON = 0x01,
	B_SECONDARY_MOUSE_BUTTON = 0x02,
	B_TERTIARY_MOUSE_BUTTON = 0x04,
};

// The transit argument of BView::MouseMoved.
enum {
	B_ENTERED_VIEW = 0,
	B_INSIDE_VIEW,
	B_EXITED_VIEW,
	B_OUTSIDE_VIEW,
};

// BView::SetMouseEventMask: B_POINTER_EVENTS sends every pointer event to
// the view until the buttons are released.
enum : uint32 {
	B_POINTER_EVENTS = 0x00000001,
	B_KEYBOARD_EVENTS = 0x00000002,
};
enum : uint32 {
	B_LOCK_WINDOW_FOCUS = 0x00000001,
	B_SUSPEND_VIEW_FOCUS = 0x00000002,
	B_NO_POINTER_HISTORY = 0x00000004,
};

// Key codes: the first byte of "bytes" in B_KEY_DOWN for keys that produce
// no printable character.
enum : uint8 {
	B_BACKSPACE = 0x08,
	B_RETURN = 0x0a,
	B_ENTER = 0x0a,
	B_SPACE = 0x20,
	B_TAB = 0x09,
	B_ESCAPE = 0x1b,
	B_SUBSTITUTE = 0x1a,
	B_LEFT_ARROW = 0x1c,
	B_RIGHT_ARROW = 0x1d,
	B_UP_ARROW = 0x1e,
	B_DOWN_ARROW = 0x1f,
	B_INSERT = 0x05,
	B_DELETE = 0x7f,
	B_HOME = 0x01,
	B_END = 0x04,
	B_PAGE_UP = 0x0b,
	B_PAGE_DOWN = 0x0c,
	B_FUNCTION_KEY = 0x10,
};

// Modifier keys, as the "modifiers" field of input messages carries them.
// B_COMMAND_KEY is Alt (the shortcut key of menus), B_CONTROL_KEY is Ctrl,
// B_OPTION_KEY is the Super (logo) key.
enum : uint32 {
	B_SHIFT_KEY = 0x00000001,
	B_COMMAND_KEY = 0x00000002,
	B_CONTROL_KEY = 0x00000004,
	B_CAPS_LOCK = 0x00000008,
	B_OPTION_KEY = 0x00000040,
	B_MENU_KEY = 0x00000080,
	B_LEFT_SHIFT_KEY = 0x00000100,
	B_RIGHT_SHIFT_KEY = 0x00000200,
	B_NUM_LOCK = 0x00004000,
};

enum alignment {
	B_ALIGN_LEFT,
	B_ALIGN_RIGHT,
	B_ALIGN_CENTER,
};

enum border_style {
	B_PLAIN_BORDER,
	B_FANCY_BORDER,
	B_NO_BORDER,
};

enum orientation {
	B_HORIZONTAL,
	B_VERTICAL,
};

typedef int32 screen_id_value;
struct screen_id {
	int32 id;
};
inline constexpr screen_id B_MAIN_SCREEN_ID = {0};

// Colours of the desktop look, for views that want the standard greys.
enum color_which {
	B_PANEL_BACKGROUND_COLOR = 1,
	B_MENU_BACKGROUND_COLOR = 2,
	B_WINDOW_TAB_COLOR = 3,
	B_KEYBOARD_NAVIGATION_COLOR = 4,
	B_DESKTOP_COLOR = 5,
	B_MENU_SELECTION_BACKGROUND_COLOR = 6,
	B_MENU_ITEM_TEXT_COLOR = 7,
	B_MENU_SELECTED_ITEM_TEXT_COLOR = 8,
	B_PANEL_TEXT_COLOR = 10,
	B_DOCUMENT_BACKGROUND_COLOR = 11,
	B_DOCUMENT_TEXT_COLOR = 12,
	B_CONTROL_BACKGROUND_COLOR = 13,
	B_CONTROL_TEXT_COLOR = 14,
	B_CONTROL_BORDER_COLOR = 15,
	B_CONTROL_HIGHLIGHT_COLOR = 16,
	B_SHINE_COLOR = 18,
	B_SHADOW_COLOR = 19,
};

struct rgb_color;
// The standard colour for `which` (the classic grey look); black for a value
// this platform does not know.
rgb_color ui_color(color_which which);

// Translation of X key and button state (see X11Input.h).
#include "X11Input.h"

#include <InterfaceDefs.h>

#include <X11/keysym.h>

namespace platform::x11 {

uint32 modifiers_from_state(unsigned int state)
{
	uint32 m = 0;
	if (state & ShiftMask) m |= B_SHIFT_KEY;
	if (state & ControlMask) m |= B_CONTROL_KEY;
	if (state & Mod1Mask) m |= B_COMMAND_KEY;
	if (state & Mod4Mask) m |= B_OPTION_KEY;
	if (state & LockMask) m |= B_CAPS_LOCK;
	if (state & Mod2Mask) m |= B_NUM_LOCK;
	return m;
}

uint32 buttons_from_state(unsigned int state)
{
	uint32 b = 0;
	if (state & Button1Mask) b |= B_PRIMARY_MOUSE_BUTTON;
	if (state & Button3Mask) b |= B_SECONDARY_MOUSE_BUTTON;
	if (state & Button2Mask) b |= B_TERTIARY_MOUSE_BUTTON;
	return b;
}

uint32 button_bit(unsigned int button)
{
	switch (button) {
		case Button1: return B_PRIMARY_MOUSE_BUTTON;
		case Button2: return B_TERTIARY_MOUSE_BUTTON;
		case Button3: return B_SECONDARY_MOUSE_BUTTON;
		default: return 0;
	}
}

// Keys that produce control bytes rather than text.
char special_key(KeySym sym)
{
	switch (sym) {
		case XK_Return: case XK_KP_Enter: return B_ENTER;
		case XK_Escape: return B_ESCAPE;
		case XK_Tab: case XK_ISO_Left_Tab: return B_TAB;
		case XK_BackSpace: return B_BACKSPACE;
		case XK_Delete: case XK_KP_Delete: return B_DELETE;
		case XK_Left: case XK_KP_Left: return B_LEFT_ARROW;
		case XK_Right: case XK_KP_Right: return B_RIGHT_ARROW;
		case XK_Up: case XK_KP_Up: return B_UP_ARROW;
		case XK_Down: case XK_KP_Down: return B_DOWN_ARROW;
		case XK_Home: case XK_KP_Home: return B_HOME;
		case XK_End: case XK_KP_End: return B_END;
		case XK_Page_Up: case XK_KP_Page_Up: return B_PAGE_UP;
		case XK_Page_Down: case XK_KP_Page_Down: return B_PAGE_DOWN;
		case XK_Insert: case XK_KP_Insert: return B_INSERT;
		default: return 0;
	}
}

}  // namespace platform::x11

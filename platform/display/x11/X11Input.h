// X key and button state in the window kit's terms: modifier and button
// masks, the keys that give control bytes, and UTF-8 for key symbols.
#pragma once

#include <string>

#include <SupportDefs.h>

#include <X11/Xlib.h>

namespace platform::x11 {

uint32 modifiers_from_state(unsigned int state);
uint32 buttons_from_state(unsigned int state);
// The button's bit in our buttons mask; 0 for the wheel's buttons.
uint32 button_bit(unsigned int button);
// The control byte a key gives (B_ENTER, B_LEFT_ARROW...), 0 for text keys.
char special_key(KeySym sym);

}  // namespace platform::x11

// Turning Wayland key events into our key messages' contents.
#include "Keyboard.h"

#include <sys/mman.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <InterfaceDefs.h>

namespace platform::wayland {

namespace {

// Keys that produce control bytes rather than text; the same table as the
// X11 backend's, keysyms being the same numbers.
char special_key(xkb_keysym_t sym)
{
	switch (sym) {
		case XKB_KEY_Return: case XKB_KEY_KP_Enter: return B_ENTER;
		case XKB_KEY_Escape: return B_ESCAPE;
		case XKB_KEY_Tab: case XKB_KEY_ISO_Left_Tab: return B_TAB;
		case XKB_KEY_BackSpace: return B_BACKSPACE;
		case XKB_KEY_Delete: case XKB_KEY_KP_Delete: return B_DELETE;
		case XKB_KEY_Left: case XKB_KEY_KP_Left: return B_LEFT_ARROW;
		case XKB_KEY_Right: case XKB_KEY_KP_Right: return B_RIGHT_ARROW;
		case XKB_KEY_Up: case XKB_KEY_KP_Up: return B_UP_ARROW;
		case XKB_KEY_Down: case XKB_KEY_KP_Down: return B_DOWN_ARROW;
		case XKB_KEY_Home: case XKB_KEY_KP_Home: return B_HOME;
		case XKB_KEY_End: case XKB_KEY_KP_End: return B_END;
		case XKB_KEY_Page_Up: case XKB_KEY_KP_Page_Up: return B_PAGE_UP;
		case XKB_KEY_Page_Down: case XKB_KEY_KP_Page_Down: return B_PAGE_DOWN;
		case XKB_KEY_Insert: case XKB_KEY_KP_Insert: return B_INSERT;
		default: return 0;
	}
}

// Evdev codes are X key codes less 8.
constexpr uint32 kEvdevOffset = 8;

}  // namespace

Keyboard::Keyboard()
{
	fContext = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
	const char* locale = setlocale(LC_CTYPE, NULL);
	if (fContext != NULL && locale != NULL) {
		fComposeTable = xkb_compose_table_new_from_locale(fContext, locale,
			XKB_COMPOSE_COMPILE_NO_FLAGS);
		if (fComposeTable != NULL)
			fCompose = xkb_compose_state_new(fComposeTable, XKB_COMPOSE_STATE_NO_FLAGS);
	}
}

Keyboard::~Keyboard()
{
	xkb_compose_state_unref(fCompose);
	xkb_compose_table_unref(fComposeTable);
	xkb_state_unref(fState);
	xkb_keymap_unref(fKeymap);
	xkb_context_unref(fContext);
}

bool Keyboard::SetKeymap(int fd, uint32 size)
{
	if (fContext == NULL || size == 0)
		return false;
	void* text = mmap(NULL, size, PROT_READ, MAP_PRIVATE, fd, 0);
	if (text == MAP_FAILED)
		return false;
	xkb_keymap* keymap = xkb_keymap_new_from_buffer(fContext, static_cast<const char*>(text),
		strnlen(static_cast<const char*>(text), size), XKB_KEYMAP_FORMAT_TEXT_V1,
		XKB_KEYMAP_COMPILE_NO_FLAGS);
	munmap(text, size);
	if (keymap == NULL)
		return false;
	xkb_state* state = xkb_state_new(keymap);
	if (state == NULL) {
		xkb_keymap_unref(keymap);
		return false;
	}
	xkb_state_unref(fState);
	xkb_keymap_unref(fKeymap);
	fKeymap = keymap;
	fState = state;
	return true;
}

void Keyboard::SetModifiers(uint32 depressed, uint32 latched, uint32 locked, uint32 group)
{
	if (fState != NULL)
		xkb_state_update_mask(fState, depressed, latched, locked, 0, 0, group);
}

uint32 Keyboard::Modifiers() const
{
	if (fState == NULL)
		return 0;
	auto active = [&](const char* name) {
		return xkb_state_mod_name_is_active(fState, name, XKB_STATE_MODS_EFFECTIVE) > 0;
	};
	uint32 m = 0;
	if (active(XKB_MOD_NAME_SHIFT)) m |= B_SHIFT_KEY;
	if (active(XKB_MOD_NAME_CTRL)) m |= B_CONTROL_KEY;
	if (active(XKB_MOD_NAME_ALT)) m |= B_COMMAND_KEY;
	if (active(XKB_MOD_NAME_LOGO)) m |= B_OPTION_KEY;
	if (active(XKB_MOD_NAME_CAPS)) m |= B_CAPS_LOCK;
	if (active(XKB_MOD_NAME_NUM)) m |= B_NUM_LOCK;
	return m;
}

Keyboard::Key Keyboard::Translate(uint32 code, bool press)
{
	Key key;
	if (fState == NULL)
		return key;
	xkb_keycode_t keycode = code + kEvdevOffset;
	xkb_keysym_t sym = xkb_state_key_get_one_sym(fState, keycode);
	key.modifiers = Modifiers();
	key.repeats = xkb_keymap_key_repeats(fKeymap, keycode) != 0;
	char special = special_key(sym);
	if (special != 0) {
		key.bytes.assign(1, special);
		key.rawChar = special;
		return key;
	}
	if (press && fCompose != NULL) {
		xkb_compose_state_feed(fCompose, sym);
		switch (xkb_compose_state_get_status(fCompose)) {
			case XKB_COMPOSE_COMPOSING:
				return Key();
			case XKB_COMPOSE_COMPOSED: {
				char buffer[64];
				int length = xkb_compose_state_get_utf8(fCompose, buffer, sizeof(buffer));
				xkb_compose_state_reset(fCompose);
				if (length > 0 && length < (int)sizeof(buffer))
					key.bytes.assign(buffer, length);
				key.rawChar = key.bytes.empty() ? 0 : (uint8)key.bytes[0];
				key.repeats = false;
				return key;
			}
			case XKB_COMPOSE_CANCELLED:
				xkb_compose_state_reset(fCompose);
				return Key();
			case XKB_COMPOSE_NOTHING:
				break;
		}
	}
	char buffer[64];
	int length = xkb_state_key_get_utf8(fState, keycode, buffer, sizeof(buffer));
	if (length <= 0 || length >= (int)sizeof(buffer))
		return Key();
	key.bytes.assign(buffer, length);
	key.rawChar = sym < 0x80 ? (int32)sym : (uint8)key.bytes[0];
	return key;
}

}  // namespace platform::wayland

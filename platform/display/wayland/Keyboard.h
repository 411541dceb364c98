// The keyboard of a Wayland seat through xkbcommon: the compositor's keymap,
// the modifier state, and a key turned into what a B_KEY_DOWN message
// carries (UTF-8 bytes, the raw character, our modifier bits). Compose
// sequences (dead keys) are resolved with the locale's compose table.
//
// Threads: the backend's event thread only.
#pragma once

#include <string>

#include <SupportDefs.h>

struct xkb_compose_state;
struct xkb_compose_table;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace platform::wayland {

class Keyboard {
public:
	Keyboard();
	~Keyboard();

	// The keymap the compositor sent (an fd to map, in the XKB v1 text
	// format); false when it cannot be read.
	bool SetKeymap(int fd, uint32 size);
	void SetModifiers(uint32 depressed, uint32 latched, uint32 locked, uint32 group);

	struct Key {
		std::string bytes;	// empty: the key gives nothing to post
		int32 rawChar = 0;
		uint32 modifiers = 0;
		bool repeats = false;
	};
	// `code` is the evdev key code of the event; `press` its direction.
	Key Translate(uint32 code, bool press);
	uint32 Modifiers() const;

private:
	xkb_context* fContext = NULL;
	xkb_keymap* fKeymap = NULL;
	xkb_state* fState = NULL;
	xkb_compose_table* fComposeTable = NULL;
	xkb_compose_state* fCompose = NULL;
};

}  // namespace platform::wayland

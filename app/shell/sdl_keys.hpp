#pragma once
// SDL's scancodes onto the program's key list, through a table (the two orders differ: SDL's
// arrows run Right, Left, Down, Up).

#include "keys/key_index.hpp"

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>

namespace qlm::app {

// The key of a scancode; KEY_NONE for a key that has no place in the list.
KeyIndex key_for_scancode(SDL_Scancode scancode);

// Whether a press of the layout's key `keycode` with the modifiers `mod` (SDL_Keymod bits) may
// produce text: a character key or a keypad key, not with Ctrl alone (Ctrl with Alt is the
// AltGr of many layouts).
bool may_produce_text(SDL_Keycode keycode, uint16_t mod);

}  // namespace qlm::app

#pragma once
// SDL's scancodes onto the program's key list, through a table (the two orders differ: SDL's
// arrows run Right, Left, Down, Up).

#include "keys/key_index.hpp"

#include <SDL_scancode.h>

namespace qlm::app {

// The key of a scancode; KEY_NONE for a key that has no place in the list.
KeyIndex key_for_scancode(SDL_Scancode scancode);

}  // namespace qlm::app

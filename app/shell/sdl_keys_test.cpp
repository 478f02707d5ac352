/*
 * Checks the scancode table with samples, with scancodes that have no key and with a sweep over
 * the whole range, then checks may_produce_text with keycodes and modifiers on both sides of its
 * rules.
 */
#include "shell/sdl_keys.hpp"

#include <gtest/gtest.h>

namespace qlm::app {
namespace {

TEST(Scancodes, MapOntoTheKeyListByNameNotByNumber) {
  // SDL numbers the digit 1 as 30 and 0 as 39, so the digit rows would catch a mapping that
  // assumes 0 comes first.
  const std::pair<SDL_Scancode, KeyIndex> cases[] = {
      {SDL_SCANCODE_RIGHT, key::ArrowRight}, {SDL_SCANCODE_LEFT, key::ArrowLeft},
      {SDL_SCANCODE_DOWN, key::ArrowDown},   {SDL_SCANCODE_UP, key::ArrowUp},
      {SDL_SCANCODE_A, key::KeyA},           {SDL_SCANCODE_0, key::Digit0},
      {SDL_SCANCODE_1, key::Digit1},         {SDL_SCANCODE_RETURN, key::Enter},
      {SDL_SCANCODE_KP_ENTER, key::NumpadEnter}, {SDL_SCANCODE_ESCAPE, key::Escape},
      {SDL_SCANCODE_F11, key::F11},          {SDL_SCANCODE_F24, key::F24},
      {SDL_SCANCODE_GRAVE, key::Backquote},  {SDL_SCANCODE_APOSTROPHE, key::Quote},
      {SDL_SCANCODE_LGUI, key::SuperLeft},   {SDL_SCANCODE_KP_PERIOD, key::NumpadDecimal},
  };
  for (const auto& [scancode, key] : cases) EXPECT_EQ(key_for_scancode(scancode), key) << int(scancode);
}

TEST(Scancodes, KeysWithoutAPlaceGiveNoKey) {
  EXPECT_EQ(key_for_scancode(SDL_SCANCODE_UNKNOWN), KEY_NONE);
  EXPECT_EQ(key_for_scancode(SDL_SCANCODE_MODE), KEY_NONE);
  // The first number past the table, so this exercises the range check and not an empty slot.
  EXPECT_EQ(key_for_scancode(static_cast<SDL_Scancode>(SDL_NUM_SCANCODES)), KEY_NONE);
}

TEST(Scancodes, NoTwoScancodesShareAKey) {
  // One counter per key, indexed by KeyIndex; KEY_NONE is skipped below because many scancodes
  // share it.
  std::vector<int> seen(KEY_COUNT, 0);
  for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
    const KeyIndex k = key_for_scancode(static_cast<SDL_Scancode>(s));
    if (k != KEY_NONE) {
      // The first scancode for a key raises its counter to 1; a second makes it 2 and fails with
      // the key's name. Keys that no scancode reaches stay at 0 and are not reported.
      EXPECT_EQ(++seen[k], 1) << key_code_name(k);
    }
  }
}

TEST(Keycodes, CharacterAndKeypadKeysMayTypeControlKeysAndCtrlShortcutsDoNot) {
  const struct {
    SDL_Keycode keycode;
    uint16_t mod;
    bool may_type;
  } cases[] = {
      {SDLK_a, KMOD_NONE, true},       {SDLK_a, KMOD_LSHIFT, true},     {SDLK_SPACE, KMOD_NONE, true},
      {0xF6, KMOD_NONE, true},         {SDLK_KP_7, KMOD_NUM, true},     {SDLK_KP_PLUS, KMOD_NONE, true},
      {SDLK_q, KMOD_LCTRL | KMOD_RALT, true},  // AltGr
      {SDLK_v, KMOD_LCTRL, false},     {SDLK_BACKSPACE, KMOD_NONE, false}, {SDLK_RETURN, KMOD_NONE, false},
      {SDLK_TAB, KMOD_NONE, false},    {SDLK_ESCAPE, KMOD_NONE, false}, {SDLK_DELETE, KMOD_NONE, false},
      {SDLK_LEFT, KMOD_NONE, false},   {SDLK_F11, KMOD_NONE, false},    {SDLK_KP_ENTER, KMOD_NONE, false},
      {SDLK_UNKNOWN, KMOD_NONE, false},
  };
  // The keycode is printed to identify the failing row.
  for (const auto& c : cases) EXPECT_EQ(may_produce_text(c.keycode, c.mod), c.may_type) << c.keycode;
}

}  // namespace
}  // namespace qlm::app

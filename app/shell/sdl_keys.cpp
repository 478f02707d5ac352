/*
 * Answers two questions about a key press: which entry of the program's key list the physical key
 * stands for, and whether the press can bring text with it. The first is answered from a list of
 * pairs that is expanded at compile time into an array indexed by scancode, so a lookup is a
 * bounds check and one read. The second does not use that table and goes by the layout's keycode
 * and the modifier bits. Neither function changes any state, so they can be called in any order.
 */
#include "shell/sdl_keys.hpp"

#include <array>
#include <utility>

namespace qlm::app {
namespace {

// clang-format off
constexpr std::pair<SDL_Scancode, KeyIndex> kScancodeKeys[] = {
    {SDL_SCANCODE_GRAVE, key::Backquote}, {SDL_SCANCODE_BACKSLASH, key::Backslash},
    {SDL_SCANCODE_LEFTBRACKET, key::BracketLeft}, {SDL_SCANCODE_RIGHTBRACKET, key::BracketRight},
    {SDL_SCANCODE_COMMA, key::Comma},
    {SDL_SCANCODE_0, key::Digit0}, {SDL_SCANCODE_1, key::Digit1}, {SDL_SCANCODE_2, key::Digit2},
    {SDL_SCANCODE_3, key::Digit3}, {SDL_SCANCODE_4, key::Digit4}, {SDL_SCANCODE_5, key::Digit5},
    {SDL_SCANCODE_6, key::Digit6}, {SDL_SCANCODE_7, key::Digit7}, {SDL_SCANCODE_8, key::Digit8},
    {SDL_SCANCODE_9, key::Digit9},
    {SDL_SCANCODE_EQUALS, key::Equal}, {SDL_SCANCODE_NONUSBACKSLASH, key::IntlBackslash},
    {SDL_SCANCODE_INTERNATIONAL1, key::IntlRo}, {SDL_SCANCODE_INTERNATIONAL3, key::IntlYen},
    {SDL_SCANCODE_A, key::KeyA}, {SDL_SCANCODE_B, key::KeyB}, {SDL_SCANCODE_C, key::KeyC},
    {SDL_SCANCODE_D, key::KeyD}, {SDL_SCANCODE_E, key::KeyE}, {SDL_SCANCODE_F, key::KeyF},
    {SDL_SCANCODE_G, key::KeyG}, {SDL_SCANCODE_H, key::KeyH}, {SDL_SCANCODE_I, key::KeyI},
    {SDL_SCANCODE_J, key::KeyJ}, {SDL_SCANCODE_K, key::KeyK}, {SDL_SCANCODE_L, key::KeyL},
    {SDL_SCANCODE_M, key::KeyM}, {SDL_SCANCODE_N, key::KeyN}, {SDL_SCANCODE_O, key::KeyO},
    {SDL_SCANCODE_P, key::KeyP}, {SDL_SCANCODE_Q, key::KeyQ}, {SDL_SCANCODE_R, key::KeyR},
    {SDL_SCANCODE_S, key::KeyS}, {SDL_SCANCODE_T, key::KeyT}, {SDL_SCANCODE_U, key::KeyU},
    {SDL_SCANCODE_V, key::KeyV}, {SDL_SCANCODE_W, key::KeyW}, {SDL_SCANCODE_X, key::KeyX},
    {SDL_SCANCODE_Y, key::KeyY}, {SDL_SCANCODE_Z, key::KeyZ},
    {SDL_SCANCODE_MINUS, key::Minus}, {SDL_SCANCODE_PERIOD, key::Period},
    {SDL_SCANCODE_APOSTROPHE, key::Quote}, {SDL_SCANCODE_SEMICOLON, key::Semicolon},
    {SDL_SCANCODE_SLASH, key::Slash},
    {SDL_SCANCODE_LALT, key::AltLeft}, {SDL_SCANCODE_RALT, key::AltRight},
    {SDL_SCANCODE_BACKSPACE, key::Backspace}, {SDL_SCANCODE_CAPSLOCK, key::CapsLock},
    {SDL_SCANCODE_APPLICATION, key::ContextMenu},
    {SDL_SCANCODE_LCTRL, key::ControlLeft}, {SDL_SCANCODE_RCTRL, key::ControlRight},
    {SDL_SCANCODE_RETURN, key::Enter},
    {SDL_SCANCODE_LGUI, key::SuperLeft}, {SDL_SCANCODE_RGUI, key::SuperRight},
    {SDL_SCANCODE_LSHIFT, key::ShiftLeft}, {SDL_SCANCODE_RSHIFT, key::ShiftRight},
    {SDL_SCANCODE_SPACE, key::Space}, {SDL_SCANCODE_TAB, key::Tab},
    {SDL_SCANCODE_INTERNATIONAL4, key::Convert}, {SDL_SCANCODE_INTERNATIONAL2, key::KanaMode},
    {SDL_SCANCODE_LANG1, key::Lang1}, {SDL_SCANCODE_LANG2, key::Lang2}, {SDL_SCANCODE_LANG3, key::Lang3},
    {SDL_SCANCODE_LANG4, key::Lang4}, {SDL_SCANCODE_LANG5, key::Lang5},
    {SDL_SCANCODE_INTERNATIONAL5, key::NonConvert},
    {SDL_SCANCODE_DELETE, key::Delete}, {SDL_SCANCODE_END, key::End}, {SDL_SCANCODE_HELP, key::Help},
    {SDL_SCANCODE_HOME, key::Home}, {SDL_SCANCODE_INSERT, key::Insert},
    {SDL_SCANCODE_PAGEDOWN, key::PageDown}, {SDL_SCANCODE_PAGEUP, key::PageUp},
    {SDL_SCANCODE_DOWN, key::ArrowDown}, {SDL_SCANCODE_LEFT, key::ArrowLeft},
    {SDL_SCANCODE_RIGHT, key::ArrowRight}, {SDL_SCANCODE_UP, key::ArrowUp},
    {SDL_SCANCODE_NUMLOCKCLEAR, key::NumLock},
    {SDL_SCANCODE_KP_0, key::Numpad0}, {SDL_SCANCODE_KP_1, key::Numpad1}, {SDL_SCANCODE_KP_2, key::Numpad2},
    {SDL_SCANCODE_KP_3, key::Numpad3}, {SDL_SCANCODE_KP_4, key::Numpad4}, {SDL_SCANCODE_KP_5, key::Numpad5},
    {SDL_SCANCODE_KP_6, key::Numpad6}, {SDL_SCANCODE_KP_7, key::Numpad7}, {SDL_SCANCODE_KP_8, key::Numpad8},
    {SDL_SCANCODE_KP_9, key::Numpad9},
    {SDL_SCANCODE_KP_PLUS, key::NumpadAdd}, {SDL_SCANCODE_KP_BACKSPACE, key::NumpadBackspace},
    {SDL_SCANCODE_KP_CLEAR, key::NumpadClear}, {SDL_SCANCODE_KP_CLEARENTRY, key::NumpadClearEntry},
    {SDL_SCANCODE_KP_COMMA, key::NumpadComma}, {SDL_SCANCODE_KP_PERIOD, key::NumpadDecimal},
    {SDL_SCANCODE_KP_DIVIDE, key::NumpadDivide}, {SDL_SCANCODE_KP_ENTER, key::NumpadEnter},
    {SDL_SCANCODE_KP_EQUALS, key::NumpadEqual}, {SDL_SCANCODE_KP_HASH, key::NumpadHash},
    {SDL_SCANCODE_KP_MEMADD, key::NumpadMemoryAdd}, {SDL_SCANCODE_KP_MEMCLEAR, key::NumpadMemoryClear},
    {SDL_SCANCODE_KP_MEMRECALL, key::NumpadMemoryRecall}, {SDL_SCANCODE_KP_MEMSTORE, key::NumpadMemoryStore},
    {SDL_SCANCODE_KP_MEMSUBTRACT, key::NumpadMemorySubtract}, {SDL_SCANCODE_KP_MULTIPLY, key::NumpadMultiply},
    {SDL_SCANCODE_KP_LEFTPAREN, key::NumpadParenLeft}, {SDL_SCANCODE_KP_RIGHTPAREN, key::NumpadParenRight},
    {SDL_SCANCODE_KP_MINUS, key::NumpadSubtract},
    {SDL_SCANCODE_ESCAPE, key::Escape}, {SDL_SCANCODE_PRINTSCREEN, key::PrintScreen},
    {SDL_SCANCODE_SCROLLLOCK, key::ScrollLock}, {SDL_SCANCODE_PAUSE, key::Pause},
    {SDL_SCANCODE_AC_BACK, key::BrowserBack}, {SDL_SCANCODE_AC_BOOKMARKS, key::BrowserFavorites},
    {SDL_SCANCODE_AC_FORWARD, key::BrowserForward}, {SDL_SCANCODE_AC_HOME, key::BrowserHome},
    {SDL_SCANCODE_AC_REFRESH, key::BrowserRefresh}, {SDL_SCANCODE_AC_SEARCH, key::BrowserSearch},
    {SDL_SCANCODE_AC_STOP, key::BrowserStop}, {SDL_SCANCODE_EJECT, key::Eject},
    {SDL_SCANCODE_APP1, key::LaunchApp1}, {SDL_SCANCODE_APP2, key::LaunchApp2},
    {SDL_SCANCODE_MAIL, key::LaunchMail}, {SDL_SCANCODE_AUDIOPLAY, key::MediaPlayPause},
    {SDL_SCANCODE_MEDIASELECT, key::MediaSelect}, {SDL_SCANCODE_AUDIOSTOP, key::MediaStop},
    {SDL_SCANCODE_AUDIONEXT, key::MediaTrackNext}, {SDL_SCANCODE_AUDIOPREV, key::MediaTrackPrevious},
    {SDL_SCANCODE_POWER, key::Power}, {SDL_SCANCODE_SLEEP, key::Sleep},
    {SDL_SCANCODE_VOLUMEDOWN, key::AudioVolumeDown}, {SDL_SCANCODE_MUTE, key::AudioVolumeMute},
    {SDL_SCANCODE_VOLUMEUP, key::AudioVolumeUp},
    {SDL_SCANCODE_AGAIN, key::Again}, {SDL_SCANCODE_COPY, key::Copy}, {SDL_SCANCODE_CUT, key::Cut},
    {SDL_SCANCODE_FIND, key::Find}, {SDL_SCANCODE_PASTE, key::Paste}, {SDL_SCANCODE_SELECT, key::Select},
    {SDL_SCANCODE_UNDO, key::Undo},
    {SDL_SCANCODE_F1, key::F1}, {SDL_SCANCODE_F2, key::F2}, {SDL_SCANCODE_F3, key::F3},
    {SDL_SCANCODE_F4, key::F4}, {SDL_SCANCODE_F5, key::F5}, {SDL_SCANCODE_F6, key::F6},
    {SDL_SCANCODE_F7, key::F7}, {SDL_SCANCODE_F8, key::F8}, {SDL_SCANCODE_F9, key::F9},
    {SDL_SCANCODE_F10, key::F10}, {SDL_SCANCODE_F11, key::F11}, {SDL_SCANCODE_F12, key::F12},
    {SDL_SCANCODE_F13, key::F13}, {SDL_SCANCODE_F14, key::F14}, {SDL_SCANCODE_F15, key::F15},
    {SDL_SCANCODE_F16, key::F16}, {SDL_SCANCODE_F17, key::F17}, {SDL_SCANCODE_F18, key::F18},
    {SDL_SCANCODE_F19, key::F19}, {SDL_SCANCODE_F20, key::F20}, {SDL_SCANCODE_F21, key::F21},
    {SDL_SCANCODE_F22, key::F22}, {SDL_SCANCODE_F23, key::F23}, {SDL_SCANCODE_F24, key::F24},
};
// clang-format on

constexpr auto kKeyByScancode = [] {
  // One slot for each number below SDL_NUM_SCANCODES. A new key needs only a new pair in
  // kScancodeKeys. The braces matter because constexpr code before C++20 may not leave a variable
  // uninitialised.
  std::array<KeyIndex, SDL_NUM_SCANCODES> table{};
  // Scancodes without a pair, such as SDL_SCANCODE_MODE, keep this value. Without the fill they
  // would hold a plain zero, which nothing here assumes to mean "no key".
  table.fill(KEY_NONE);
  // The scancode's number is the index: SDL_SCANCODE_A is 4, so table[4] becomes key::KeyA. If a
  // scancode were listed twice, the later pair would win without a diagnostic. Inside the loop
  // `key` is the pair's second half and hides the namespace of that name.
  for (const auto& [scancode, key] : kScancodeKeys) table[scancode] = key;
  return table;
}();

}  // namespace

KeyIndex key_for_scancode(SDL_Scancode scancode) {
  // The enum can carry a number cast from anywhere, so both ends are checked before indexing.
  // SDL_NUM_SCANCODES is 512: 511 is still looked up, 512 gives KEY_NONE. A caller cannot tell an
  // out-of-range scancode from one without a pair.
  return scancode >= 0 && scancode < SDL_NUM_SCANCODES ? kKeyByScancode[scancode] : KEY_NONE;
}

bool may_produce_text(SDL_Keycode keycode, uint16_t mod) {
  // Each mask covers the left and the right key. Left Ctrl with V stops here, while left Ctrl with
  // right Alt and Q goes on to the tests below. Alt without Ctrl is not refused.
  if ((mod & KMOD_CTRL) && !(mod & KMOD_ALT)) return false;
  // SDL builds the keycode of a key without a character of its own by setting bit 30 on the
  // scancode: the right arrow, 79, becomes 0x4000004F. This test has to come before the last
  // comparison, which such large numbers would pass as if they were characters.
  if (keycode & SDLK_SCANCODE_MASK) {
    switch (keycode) {
      // Keypad keys carry the same bit although they type digits and signs, so they are picked out
      // by name. Num Lock is not consulted, so SDLK_KP_7 passes with it on or off. SDLK_KP_ENTER
      // is left out and is refused like the main Enter.
      case SDLK_KP_0: case SDLK_KP_1: case SDLK_KP_2: case SDLK_KP_3: case SDLK_KP_4:
      case SDLK_KP_5: case SDLK_KP_6: case SDLK_KP_7: case SDLK_KP_8: case SDLK_KP_9:
      case SDLK_KP_PERIOD: case SDLK_KP_COMMA: case SDLK_KP_DIVIDE: case SDLK_KP_MULTIPLY:
      case SDLK_KP_MINUS: case SDLK_KP_PLUS: case SDLK_KP_EQUALS:
        return true;
      // Arrows, function keys and Shift itself end up here.
      default:
        return false;
    }
  }
  // Below the space are Enter, Tab, Backspace and Escape; 0x7F is Delete.
  return keycode >= 0x20 && keycode != 0x7F;
}

}  // namespace qlm::app

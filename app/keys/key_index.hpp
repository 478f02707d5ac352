#pragma once
// The physical keys of the keyboard, by position whatever the layout: one list of 194 keys named
// after the W3C KeyboardEvent "code" values. A key is known everywhere in the program by its index
// in this list (`KeyIndex`); the settings file names keys by these names, and the window shell maps
// its own key codes onto the same list.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qlm::app {

// Index of a physical key in the key list; KEY_NONE (one past the last key) means no key.
using KeyIndex = std::uint8_t;

// The key list in order. The position of a name is its KeyIndex; never reorder it.
// clang-format off
#define QLM_PHYSICAL_KEYS(X) \
  X(Backquote) X(Backslash) X(BracketLeft) X(BracketRight) X(Comma) X(Digit0) X(Digit1) X(Digit2) \
  X(Digit3) X(Digit4) X(Digit5) X(Digit6) X(Digit7) X(Digit8) X(Digit9) X(Equal) X(IntlBackslash) \
  X(IntlRo) X(IntlYen) X(KeyA) X(KeyB) X(KeyC) X(KeyD) X(KeyE) X(KeyF) X(KeyG) X(KeyH) X(KeyI) \
  X(KeyJ) X(KeyK) X(KeyL) X(KeyM) X(KeyN) X(KeyO) X(KeyP) X(KeyQ) X(KeyR) X(KeyS) X(KeyT) X(KeyU) \
  X(KeyV) X(KeyW) X(KeyX) X(KeyY) X(KeyZ) X(Minus) X(Period) X(Quote) X(Semicolon) X(Slash) \
  X(AltLeft) X(AltRight) X(Backspace) X(CapsLock) X(ContextMenu) X(ControlLeft) X(ControlRight) \
  X(Enter) X(SuperLeft) X(SuperRight) X(ShiftLeft) X(ShiftRight) X(Space) X(Tab) X(Convert) \
  X(KanaMode) X(Lang1) X(Lang2) X(Lang3) X(Lang4) X(Lang5) X(NonConvert) X(Delete) X(End) X(Help) \
  X(Home) X(Insert) X(PageDown) X(PageUp) X(ArrowDown) X(ArrowLeft) X(ArrowRight) X(ArrowUp) \
  X(NumLock) X(Numpad0) X(Numpad1) X(Numpad2) X(Numpad3) X(Numpad4) X(Numpad5) X(Numpad6) \
  X(Numpad7) X(Numpad8) X(Numpad9) X(NumpadAdd) X(NumpadBackspace) X(NumpadClear) \
  X(NumpadClearEntry) X(NumpadComma) X(NumpadDecimal) X(NumpadDivide) X(NumpadEnter) X(NumpadEqual) \
  X(NumpadHash) X(NumpadMemoryAdd) X(NumpadMemoryClear) X(NumpadMemoryRecall) X(NumpadMemoryStore) \
  X(NumpadMemorySubtract) X(NumpadMultiply) X(NumpadParenLeft) X(NumpadParenRight) X(NumpadStar) \
  X(NumpadSubtract) X(Escape) X(Fn) X(FnLock) X(PrintScreen) X(ScrollLock) X(Pause) X(BrowserBack) \
  X(BrowserFavorites) X(BrowserForward) X(BrowserHome) X(BrowserRefresh) X(BrowserSearch) \
  X(BrowserStop) X(Eject) X(LaunchApp1) X(LaunchApp2) X(LaunchMail) X(MediaPlayPause) \
  X(MediaSelect) X(MediaStop) X(MediaTrackNext) X(MediaTrackPrevious) X(Power) X(Sleep) \
  X(AudioVolumeDown) X(AudioVolumeMute) X(AudioVolumeUp) X(WakeUp) X(Meta) X(Hyper) X(Turbo) \
  X(Abort) X(Resume) X(Suspend) X(Again) X(Copy) X(Cut) X(Find) X(Open) X(Paste) X(Props) X(Select) \
  X(Undo) X(Hiragana) X(Katakana) X(F1) X(F2) X(F3) X(F4) X(F5) X(F6) X(F7) X(F8) X(F9) X(F10) \
  X(F11) X(F12) X(F13) X(F14) X(F15) X(F16) X(F17) X(F18) X(F19) X(F20) X(F21) X(F22) X(F23) X(F24) \
  X(F25) X(F26) X(F27) X(F28) X(F29) X(F30) X(F31) X(F32) X(F33) X(F34) X(F35)
// clang-format on

// Key codes by name, for example key::Enter (57) or key::F11 (169).
namespace key {
enum : KeyIndex {
#define QLM_KEY_ENUMERATOR(name) name,
  QLM_PHYSICAL_KEYS(QLM_KEY_ENUMERATOR)
#undef QLM_KEY_ENUMERATOR
};
}  // namespace key

inline constexpr std::size_t KEY_COUNT = 194;
inline constexpr KeyIndex KEY_NONE = 194;
static_assert(key::F35 + 1 == KEY_COUNT, "the key list has 194 entries");

// The code name of a key ("KeyW", "Digit0", "F12"); empty for KEY_NONE and beyond.
std::string_view key_code_name(KeyIndex key);

// The key with exactly this code name (case-sensitive), or none.
std::optional<KeyIndex> key_by_code_name(std::string_view name);

}  // namespace qlm::app

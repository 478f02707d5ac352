#pragma once
// The game's 39 key-binding rows, the keys a player may bind, and how keys are named: by code name
// in the settings file, by display name in the options window and in key hints.

#include "keys/key_index.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace qlm::app {

// The game action of a binding row: 0..31, and 32 for none. The eight item rows share
// action::useInvSlot and differ by their slot 1..8.
using BindingAction = std::uint8_t;

namespace action {
enum : BindingAction {
  moveUp,
  moveLeft,
  moveDown,
  moveRight,
  rotateLeft,
  rotateRight,
  resetCamera,
  useSpecial,
  interact,
  escapeToNexus,
  autofireToggle,
  useHealthPotion,
  useMagicPotion,
  useInvSlot,
  chat,
  chatCommand,
  tell,
  guildChat,
  partyChat,
  scrollChatUp,
  scrollChatDown,
  miniMapZoomIn,
  miniMapZoomOut,
  options,
  switchTabs,
  toggleCentering,
  togglePerformanceStats,
  reconVault,
  reconRealm,
  reconGuildHall,
  partyInviteWorld,
  partyJoinWorld,
  none,
};
}  // namespace action

struct KeyBindingDef {
  std::string_view label;         // shown in the options window
  std::string_view settings_key;  // the row's key in the settings file
  BindingAction action;
  std::uint8_t slot;  // 1..8 for the item rows, else 0
  KeyIndex default_key;
};

inline constexpr std::size_t BINDING_COUNT = 39;

// One key code per binding row, in table order (the `keys` of the settings).
using BindingKeys = std::array<KeyIndex, BINDING_COUNT>;

// The binding table; its order is the order of the settings' keys, of the settings file's binding
// lines and of the rows of the options window.
inline constexpr std::array<KeyBindingDef, BINDING_COUNT> KEY_BINDINGS = {{
    {"Move up", "moveUp", action::moveUp, 0, key::KeyW},
    {"Move left", "moveLeft", action::moveLeft, 0, key::KeyA},
    {"Move down", "moveDown", action::moveDown, 0, key::KeyS},
    {"Move right", "moveRight", action::moveRight, 0, key::KeyD},
    {"Rotate left", "rotateLeft", action::rotateLeft, 0, key::KeyQ},
    {"Rotate right", "rotateRight", action::rotateRight, 0, key::KeyE},
    {"Reset camera", "resetCamera", action::resetCamera, 0, key::KeyZ},
    {"Use ability", "useSpecial", action::useSpecial, 0, key::Space},
    {"Interact", "interact", action::interact, 0, key::Digit0},
    {"Nexus", "escapeToNexus", action::escapeToNexus, 0, key::KeyR},
    {"Autofire", "autofireToggle", action::autofireToggle, 0, key::KeyI},
    {"Health potion", "useHealthPotion", action::useHealthPotion, 0, key::KeyF},
    {"Magic potion", "useMagicPotion", action::useMagicPotion, 0, key::KeyV},
    {"Item 1", "useInvSlot1", action::useInvSlot, 1, key::Digit1},
    {"Item 2", "useInvSlot2", action::useInvSlot, 2, key::Digit2},
    {"Item 3", "useInvSlot3", action::useInvSlot, 3, key::Digit3},
    {"Item 4", "useInvSlot4", action::useInvSlot, 4, key::Digit4},
    {"Item 5", "useInvSlot5", action::useInvSlot, 5, key::Digit5},
    {"Item 6", "useInvSlot6", action::useInvSlot, 6, key::Digit6},
    {"Item 7", "useInvSlot7", action::useInvSlot, 7, key::Digit7},
    {"Item 8", "useInvSlot8", action::useInvSlot, 8, key::Digit8},
    {"Chat", "chat", action::chat, 0, key::Enter},
    {"Command", "chatCommand", action::chatCommand, 0, key::Slash},
    {"Whisper", "tell", action::tell, 0, key::Tab},
    {"Guild chat", "guildChat", action::guildChat, 0, key::KeyG},
    {"Party chat", "partyChat", action::partyChat, 0, key::KeyP},
    {"Chat history up", "scrollChatUp", action::scrollChatUp, 0, key::PageUp},
    {"Chat history down", "scrollChatDown", action::scrollChatDown, 0, key::PageDown},
    {"Minimap zoom in", "miniMapZoomIn", action::miniMapZoomIn, 0, key::Equal},
    {"Minimap zoom out", "miniMapZoomOut", action::miniMapZoomOut, 0, key::Minus},
    {"Options", "options", action::options, 0, key::KeyO},
    {"Inventory / backpack", "switchTabs", action::switchTabs, 0, key::KeyB},
    {"Center on player", "toggleCentering", action::toggleCentering, 0, key::KeyX},
    {"Show frame rate", "togglePerformanceStats", action::togglePerformanceStats, 0, key::KeyL},
    {"Go to the vault", "reconVault", action::reconVault, 0, KEY_NONE},
    {"Go to a realm", "reconRealm", action::reconRealm, 0, KEY_NONE},
    {"Go to the guild hall", "reconGuildHall", action::reconGuildHall, 0, KEY_NONE},
    {"Invite the world to party", "partyInviteWorld", action::partyInviteWorld, 0, KEY_NONE},
    {"Join a world party", "partyJoinWorld", action::partyJoinWorld, 0, KEY_NONE},
}};

// The default key of every row.
BindingKeys default_binding_keys();

// The 94 keys a player may bind, in the order in which settings-file values are matched.
// F11, Escape and Backspace are not among them.
inline constexpr std::size_t BINDABLE_KEY_COUNT = 94;
inline constexpr std::array<KeyIndex, BINDABLE_KEY_COUNT> BINDABLE_KEYS = [] {
  std::array<KeyIndex, BINDABLE_KEY_COUNT> list{};
  std::size_t n = 0;
  auto add_range = [&](KeyIndex first, KeyIndex last) {
    for (int k = first; k <= last; ++k) list[n++] = static_cast<KeyIndex>(k);
  };
  auto add = [&](std::initializer_list<KeyIndex> keys) {
    for (KeyIndex k : keys) list[n++] = k;
  };
  add_range(key::KeyA, key::KeyZ);
  add_range(key::Digit0, key::Digit9);
  add_range(key::Numpad0, key::Numpad9);
  add({key::NumpadAdd, key::NumpadSubtract, key::NumpadMultiply, key::NumpadDivide, key::NumpadDecimal,
       key::NumpadEnter});
  add_range(key::F1, key::F10);
  add({key::F12,        key::ArrowUp,     key::ArrowDown,    key::ArrowLeft, key::ArrowRight,
       key::Space,      key::Tab,         key::Enter,        key::Backquote, key::Minus,
       key::Equal,      key::BracketLeft, key::BracketRight, key::Backslash, key::Semicolon,
       key::Quote,      key::Comma,       key::Period,       key::Slash,     key::ShiftLeft,
       key::ShiftRight, key::ControlLeft, key::ControlRight, key::AltLeft,   key::AltRight,
       key::CapsLock,   key::PageUp,      key::PageDown,     key::Home,      key::End,
       key::Insert,     key::Delete});
  return list;
}();

bool is_bindable_key(KeyIndex key);

// The bindable key whose code name equals `name` exactly (case-sensitive), or none.
std::optional<KeyIndex> bindable_key_by_name(std::string_view name);

// The first row, in table order, bound to `key`; none when no row is, and for KEY_NONE.
std::optional<std::size_t> binding_row_for_key(const BindingKeys& keys, KeyIndex key);
// The action of that row; action::none when there is none.
BindingAction binding_action_for_key(const BindingKeys& keys, KeyIndex key);

// The row of an action: tags 0..12 are rows 0..12, useInvSlot the item row of `slot` (none when
// the slot is not 1..8), tags 14..31 rows 21..38; none for any other tag.
std::optional<std::size_t> binding_row_for_action(BindingAction action, std::uint8_t slot);

// The text shown for a key: "None" for no key, "W" for KeyW, "7" for Digit7, "Page Up",
// "Shift L", "Num Enter", ...
std::string key_display_name(KeyIndex key);

}  // namespace qlm::app

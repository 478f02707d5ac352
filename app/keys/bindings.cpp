/*
 * Translates between keys, binding rows and actions, and turns keys into text for display. Lookups
 * by key scan the player's own key array, whose index is also the row in the fixed binding table,
 * so a row found in one gives the action in the other. Lookups by action use the table's order
 * directly, except for the item rows, which need their slot as well.
 */
#include "keys/bindings.hpp"

#include <algorithm>

namespace qlm::app {

BindingKeys default_binding_keys() {
  BindingKeys keys{};
  for (std::size_t row = 0; row < BINDING_COUNT; ++row) keys[row] = KEY_BINDINGS[row].default_key;
  return keys;
}

bool is_bindable_key(KeyIndex key) {
  return std::find(BINDABLE_KEYS.begin(), BINDABLE_KEYS.end(), key) != BINDABLE_KEYS.end();
}

std::optional<KeyIndex> bindable_key_by_name(std::string_view name) {
  for (KeyIndex key : BINDABLE_KEYS) {
    if (key_code_name(key) == name) return key;
  }
  return std::nullopt;
}

std::optional<std::size_t> binding_row_for_key(const BindingKeys& keys, KeyIndex key) {
  // Unbound rows hold KEY_NONE; "no key" must not find them.
  if (key >= KEY_COUNT) return std::nullopt;
  // When two rows hold the same key the lower one wins, and the later row is not reached through
  // that key.
  for (std::size_t row = 0; row < BINDING_COUNT; ++row) {
    if (keys[row] == key) return row;
  }
  return std::nullopt;
}

BindingAction binding_action_for_key(const BindingKeys& keys, KeyIndex key) {
  const std::optional<std::size_t> row = binding_row_for_key(keys, key);
  return row ? KEY_BINDINGS[*row].action : action::none;
}

std::optional<std::size_t> binding_row_for_action(BindingAction tag, std::uint8_t slot) {
  // The slot matters only for item rows and is ignored for other tags.
  if (tag < action::useInvSlot) return tag;
  if (tag == action::useInvSlot) {
    for (std::size_t row = 0; row < BINDING_COUNT; ++row) {
      if (KEY_BINDINGS[row].action == tag && KEY_BINDINGS[row].slot == slot) return row;
    }
    return std::nullopt;
  }
  // The eight item rows share one tag, which pushes later rows down by seven: chat is tag 14 and
  // row 21.
  if (tag < action::none) return std::size_t{tag} + 7;
  return std::nullopt;
}

namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement is never matched again. An empty
  // `from` would match forever.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::string key_display_name(KeyIndex key) {
  if (key >= KEY_COUNT) return "None";
  const std::string_view name = key_code_name(key);
  if (name.size() > 2 && name.starts_with("Key")) return std::string(name.substr(3));
  if (name.size() >= 5 && name.starts_with("Digit")) return std::string(name.substr(5));
  // Arrows and brackets must be named here, before the replacements below, which would turn
  // "ArrowLeft" into "Arrow L".
  switch (key) {
    case key::Backquote:
      return "`";
    case key::Backslash:
      return "\\";
    case key::BracketLeft:
      return "[";
    case key::BracketRight:
      return "]";
    case key::Comma:
      return ",";
    case key::Equal:
      return "=";
    case key::Minus:
      return "-";
    case key::Period:
      return ".";
    case key::Quote:
      return "'";
    case key::Semicolon:
      return ";";
    case key::Slash:
      return "/";
    case key::PageDown:
      return "Page Down";
    case key::PageUp:
      return "Page Up";
    case key::ArrowDown:
      return "Down";
    case key::ArrowLeft:
      return "Left";
    case key::ArrowRight:
      return "Right";
    case key::ArrowUp:
      return "Up";
    default:
      break;
  }
  // Names without these words, such as "F5", pass through unchanged.
  std::string shown(name);
  replace_all(shown, "Numpad", "Num ");
  replace_all(shown, "Left", " L");
  replace_all(shown, "Right", " R");
  return shown;
}

}  // namespace qlm::app

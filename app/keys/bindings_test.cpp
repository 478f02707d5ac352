/*
 * Checks the key binding table, the list of keys a player may bind, the lookup from a pressed key
 * to its action, and the names shown for keys. The tests rely on fixed row numbers and positions,
 * so a change to the order of the table or list shows up here. Lookups work on a copy of the
 * default keys, which a test can rebind without touching the table.
 */
#include "keys/bindings.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace qlm::app;

TEST(Bindings, TableRowsAndDefaults) {
  EXPECT_EQ(KEY_BINDINGS[0].settings_key, "moveUp");
  EXPECT_EQ(KEY_BINDINGS[0].default_key, key::KeyW);
  EXPECT_EQ(KEY_BINDINGS[15].settings_key, "useInvSlot3");
  EXPECT_EQ(KEY_BINDINGS[15].slot, 3);
  EXPECT_EQ(KEY_BINDINGS[38].label, "Join a world party");
  // Tags 0..12 are rows 0..12, tags 14..31 rows 21..38, tag 13 the item rows by slot.
  for (std::size_t row = 0; row < BINDING_COUNT; ++row) {
    // The slot matters only where rows share an action: row 15 is useInvSlot with slot 3, so
    // action and slot together must lead back to 15.
    EXPECT_EQ(binding_row_for_action(KEY_BINDINGS[row].action, KEY_BINDINGS[row].slot), row);
  }
  // The item rows hold slots 1 to 8, so the slots on either side of that range have no row.
  EXPECT_EQ(binding_row_for_action(action::useInvSlot, 0), std::nullopt);
  EXPECT_EQ(binding_row_for_action(action::useInvSlot, 9), std::nullopt);
  EXPECT_EQ(binding_row_for_action(action::none, 0), std::nullopt);
  const auto defaults = default_binding_keys();
  EXPECT_EQ(defaults[21], key::Enter);
  for (std::size_t row = 34; row < BINDING_COUNT; ++row) EXPECT_EQ(defaults[row], KEY_NONE);
}

TEST(Bindings, BindableKeysAreTheNinetyFourInOrder) {
  EXPECT_EQ(BINDABLE_KEYS.front(), key::KeyA);
  EXPECT_EQ(BINDABLE_KEYS[26], key::Digit0);
  EXPECT_EQ(BINDABLE_KEYS[46], key::NumpadAdd);
  EXPECT_EQ(BINDABLE_KEYS[52], key::F1);
  EXPECT_EQ(BINDABLE_KEYS[62], key::F12);
  EXPECT_EQ(BINDABLE_KEYS.back(), key::Delete);
  // A set drops duplicates, so equal sizes prove that no key is listed twice.
  EXPECT_EQ(std::set<KeyIndex>(BINDABLE_KEYS.begin(), BINDABLE_KEYS.end()).size(), BINDABLE_KEY_COUNT);
  // The elements are spelled as KeyIndex because a braced list in a range-for needs one common
  // type, and the enumerators have their own.
  for (KeyIndex k : {KeyIndex{key::F11}, KeyIndex{key::Escape}, KeyIndex{key::Backspace},
                     KeyIndex{key::NumpadEqual}, KEY_NONE}) {
    // KeyIndex is an 8-bit type that a stream would print as a character; the conversion prints
    // the number.
    EXPECT_FALSE(is_bindable_key(k)) << int{k};
  }
  EXPECT_TRUE(is_bindable_key(key::NumpadEnter));
  EXPECT_EQ(bindable_key_by_name("Digit0"), key::Digit0);
  EXPECT_EQ(bindable_key_by_name("F11"), std::nullopt);
  EXPECT_EQ(bindable_key_by_name("keyw"), std::nullopt);
}

TEST(Bindings, ActionForKeyTakesTheFirstRow) {
  auto keys = default_binding_keys();
  EXPECT_EQ(binding_action_for_key(keys, key::KeyW), action::moveUp);
  EXPECT_EQ(binding_action_for_key(keys, key::Digit3), action::useInvSlot);
  EXPECT_EQ(binding_action_for_key(keys, key::Enter), action::chat);
  EXPECT_EQ(binding_action_for_key(keys, key::F5), action::none);
  EXPECT_EQ(binding_action_for_key(keys, KEY_NONE), action::none);  // not the unbound rows
  keys[30] = key::KeyW;                                             // `options` also on W, after moveUp
  // Rows 0 and 30 now both hold W, and the lower row wins.
  EXPECT_EQ(binding_action_for_key(keys, key::KeyW), action::moveUp);
}

TEST(Bindings, DisplayNames) {
  struct Case {
    KeyIndex key;
    const char* shown;
  };
  // Left and right become a trailing L or R, Numpad shrinks to Num, and punctuation shows its
  // character. Escape is here too, although it cannot be bound.
  const Case cases[] = {
      {KEY_NONE, "None"},
      {key::KeyW, "W"},
      {key::Digit7, "7"},
      {key::Backquote, "`"},
      {key::Backslash, "\\"},
      {key::BracketLeft, "["},
      {key::BracketRight, "]"},
      {key::Comma, ","},
      {key::Equal, "="},
      {key::Minus, "-"},
      {key::Period, "."},
      {key::Quote, "'"},
      {key::Semicolon, ";"},
      {key::Slash, "/"},
      {key::PageDown, "Page Down"},
      {key::PageUp, "Page Up"},
      {key::ArrowDown, "Down"},
      {key::ArrowLeft, "Left"},
      {key::ArrowRight, "Right"},
      {key::ArrowUp, "Up"},
      {key::ShiftLeft, "Shift L"},
      {key::ControlRight, "Control R"},
      {key::AltRight, "Alt R"},
      {key::NumpadAdd, "Num Add"},
      {key::NumpadEnter, "Num Enter"},
      {key::NumpadParenLeft, "Num Paren L"},
      {key::Numpad5, "Num 5"},
      {key::Space, "Space"},
      {key::Tab, "Tab"},
      {key::F5, "F5"},
      {key::CapsLock, "CapsLock"},
      {key::Home, "Home"},
      {key::Escape, "Escape"},
      {key::IntlBackslash, "IntlBackslash"},
      {key::SuperLeft, "Super L"},
  };
  for (const auto& c : cases) EXPECT_EQ(key_display_name(c.key), c.shown) << int{c.key};
}

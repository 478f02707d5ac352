#pragma once
// The options window and the changelog ("What's new") window as the key routing and the wheel
// see them: whether they are open, and their key handlers.

#include "keys/key_index.hpp"
#include "menu/settings.hpp"

#include <cstdint>
#include <optional>

namespace qlm::app {

struct OptionsWindow {
  // The binding row waiting for its new key.
  struct Capture {
    BindingAction action = action::none;
    uint8_t slot = 0;
  };

  bool open = false;
  std::optional<Capture> capture;

  // True when the settings changed. Without a capture, Escape or the options key closes the
  // window; with one, Backspace unbinds, Escape cancels, a key that cannot be bound keeps waiting
  // and any other key is bound.
  bool handle_key(KeyIndex key, Settings& settings);
};

struct ChangelogWindow {
  static constexpr uint32_t kPageRows = 8;

  bool open = false;
  uint32_t scroll = 0;      // first visible row
  uint32_t max_scroll = 0;  // greatest first row
  bool toast = false;

  // Only while open: Enter, NumpadEnter and Escape close; Home, PageUp/PageDown and the arrows scroll.
  void handle_key(KeyIndex key);
};

}  // namespace qlm::app

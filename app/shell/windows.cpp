/*
 * Turns key presses into state changes of the options and changelog windows, without drawing
 * anything. The options window has two modes, chosen by whether a capture is set: plain keys close
 * it, or the next suitable key becomes a binding.
 */
#include "shell/windows.hpp"

#include <algorithm>

namespace qlm::app {

bool OptionsWindow::handle_key(KeyIndex key, Settings& settings) {
  if (!capture) {
    // Closing changes no setting, so this still returns false. During a capture this test is
    // skipped, so the options key can itself be bound again.
    if (key == key::Escape || binding_action_for_key(settings.keys, key) == action::options) open = false;
    return false;
  }
  if (key == key::Escape) {
    capture.reset();
    return false;
  }
  if (key != key::Backspace && !is_bindable_key(key)) return false;
  settings.assign_key(capture->action, capture->slot, key == key::Backspace ? KEY_NONE : key);
  capture.reset();
  return true;
}

void ChangelogWindow::handle_key(KeyIndex key) {
  if (!open) return;
  // The sum is made in signed 64 bits: from row 3, a page up gives -5 and is clamped to 0, where
  // unsigned arithmetic would wrap to a huge row.
  const auto move = [&](int64_t rows) {
    scroll = static_cast<uint32_t>(std::clamp<int64_t>(int64_t{scroll} + rows, 0, max_scroll));
  };
  switch (key) {
    case key::Enter:
    case key::NumpadEnter:
    case key::Escape: open = false; break;
    case key::Home: scroll = 0; break;
    case key::PageDown: move(kPageRows); break;
    case key::PageUp: move(-int64_t{kPageRows}); break;
    case key::ArrowDown: move(1); break;
    case key::ArrowUp: move(-1); break;
    default: break;
  }
}

}  // namespace qlm::app

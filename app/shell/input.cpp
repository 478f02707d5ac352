/*
 * Turns window events into queued input and direct changes of the app's state. Each key goes to
 * one receiver, picked by what is open: changelog, menu, chat line, market, options, NPC panel,
 * then the game itself. Typed text follows the same order, and the wheel has a shorter order of
 * its own. Menu keys, panel keys, game presses, chat texts and clicks wait in queues that the
 * frame reads and run_frame empties, while held keys last until a release, a focus loss or an
 * opening chat line clears them.
 */
#include "shell/input.hpp"

#include "base/numbers.hpp"
#include "base/unicode.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace qlm::app {
namespace {

// No value and 0 are different states: the first step back only sets 0, and each later one adds
// kChatScrollStep.
void scroll_chat_back(App& app) { app.chat_scroll = app.chat_scroll ? *app.chat_scroll + kChatScrollStep : 0; }

void scroll_chat_forward(App& app) {
  // Undoes scroll_chat_back: an offset smaller than the step becomes 0 rather than wrapping, and
  // one more step from 0 clears the value.
  if (!app.chat_scroll || *app.chat_scroll == 0) {
    app.chat_scroll.reset();
  } else {
    app.chat_scroll = *app.chat_scroll - std::min(*app.chat_scroll, kChatScrollStep);
  }
}

// The tell cycle restarts one past the newest whisper partner.
void reset_tell_cycle(App& app) {
  // With three partners this gives 3, so the next step down lands on index 2, the last entry.
  app.tell_cycle = app.session ? static_cast<uint32_t>(app.session->whisper_partners.size()) : 0;
}

void open_chat_line(App& app, std::string prefill) {
  app.chat_input = TextEdit(std::move(prefill));
  // While the chat line is open, handle_key_event ignores releases, so a key still held here would
  // stay held after the line closes.
  app.held_keys.clear();
  app.left_down_on_world = false;
}

bool toggles_fullscreen(const App& app, const KeyEvent& event) {
  // Repeats are left out, or holding the key would flip the mode back and forth.
  return event.pressed && !event.repeat && (event.key == key::F11 || (event.key == key::Enter && app.alt));
}

void toggle_fullscreen(App& app) {
  if (!app.window) return;
  app.window->set_fullscreen(!app.window->is_fullscreen());
}

// The view points into the event's own string and must not outlive the event.
std::optional<std::string_view> text_of(const KeyEvent& event) {
  if (!event.text) return std::nullopt;
  return std::string_view(*event.text);
}

void options_key(App& app, KeyIndex key) {
  if (app.options.handle_key(key, app.settings)) save_settings(app.settings);
}

void chat_line_key(App& app, const KeyEvent& event) {
  switch (event.key) {
    case key::Enter:
    case key::NumpadEnter: {
      // The text is taken out before the reset destroys the edit. A line of white space only
      // closes the chat; any other is queued untrimmed.
      std::string text = std::move(app.chat_input->text);
      app.chat_input.reset();
      if (!base::trim_white_space(text).empty()) app.chat_texts.push_back(std::move(text));
      break;
    }
    // Replaces the whole line, including what was typed, with the next recipient's prefix.
    case key::Tab: app.chat_input = TextEdit(next_tell_recipient(app)); break;
    case key::PageUp: scroll_chat_back(app); break;
    case key::PageDown: scroll_chat_forward(app); break;
    case key::Escape: app.chat_input.reset(); break;
    default: app.chat_input->handle_key(event.key, text_of(event), app.ctrl, app.shift, app.clipboard); break;
  }
}

void game_key_press(App& app, const KeyEvent& event) {
  if (event.key == key::Escape && !event.repeat) {
    // An open trade takes Escape first, so that one press never both cancels the trade and pauses.
    if (app.session->trade) {
      app.session->cancel_trade();
    } else {
      app.paused = !app.paused;
      app.held_keys.clear();
    }
    return;
  }
  if (event.repeat) {
    // A repeat only marks the key as held, which restores it after held_keys was cleared with the
    // key still down. It must not count as a new press or trigger a binding.
    app.held_keys.insert(event.key);
    return;
  }
  BindingAction bound = binding_action_for_key(app.settings.keys, event.key);
  // The numpad's Enter opens the chat only while the player has bound it to nothing else.
  if (bound == action::none && event.key == key::NumpadEnter) bound = action::chat;
  // These three are handled before reset_tell_cycle: scrolling must not disturb the cycle, and
  // repeated tell presses have to continue from the last partner.
  switch (bound) {
    case action::scrollChatUp: scroll_chat_back(app); return;
    case action::scrollChatDown: scroll_chat_forward(app); return;
    case action::tell: open_chat_line(app, next_tell_recipient(app)); return;
    default: break;
  }
  reset_tell_cycle(app);
  switch (bound) {
    case action::chat: open_chat_line(app, ""); return;
    case action::chatCommand: open_chat_line(app, "/"); return;
    case action::guildChat: open_chat_line(app, "/g "); return;
    case action::partyChat: open_chat_line(app, "/p "); return;
    default: break;
  }
  app.pressed_keys.push_back(event.key);
  app.held_keys.insert(event.key);
}

}  // namespace

void handle_key_event(App& app, const KeyEvent& event) {
  // Drops an index outside the key range before it can reach a queue or the held keys.
  if (event.key >= KEY_COUNT) return;
  if (app.audio) app.audio->open_output();
  if (toggles_fullscreen(app, event)) {
    toggle_fullscreen(app);
    return;
  }
  const bool press = event.pressed;
  // Alt+Tab switches windows; where the system lets it reach the game, it is no Tab press.
  if (press && app.alt && event.key == key::Tab) return;
  // A window that takes keys lets go of any key held when it opened.
  const auto release_held = [&] { app.held_keys.erase(event.key); };

  // The order of these branches decides who gets the key; handle_typed_text repeats it, so a
  // change here is needed there too.
  if (app.changelog.open) {
    if (press) app.changelog.handle_key(event.key);
    release_held();
  } else if (!app.session) {
    // The menu works on presses alone and keeps no held keys.
    if (!press) return;
    if (app.options.open) {
      options_key(app, event.key);
    } else {
      app.menu_keys.push_back(QueuedKey{event.text, app.ctrl, event.key, app.shift});
    }
  } else if (app.chat_input) {
    if (press) chat_line_key(app, event);
  } else if (app.market.open) {
    if (press && app.graphics)
      app.market.handle_key(event.key, text_of(event), app.ctrl, app.shift, app.clipboard,
                            app.graphics->definitions);
    release_held();
  } else if (app.options.open) {
    if (press) options_key(app, event.key);
    release_held();
  } else if (app.npc_panel.is_open()) {
    if (press) app.npc_keys.push_back(QueuedPanelKey{event.key, event.text, app.ctrl, app.shift});
    release_held();
  } else if (press) {
    game_key_press(app, event);
  } else {
    release_held();
  }
}

// Text that arrives without a key press, passed on with KEY_NONE and no modifiers. In the plain
// game, with nothing open, it is dropped.
void handle_typed_text(App& app, const TypedText& event) {
  // The routing of a press, by the same order of what is open.
  if (app.changelog.open) return;
  if (!app.session) {
    if (!app.options.open) app.menu_keys.push_back(QueuedKey{event.text, false, KEY_NONE, false});
  } else if (app.chat_input) {
    app.chat_input->handle_key(KEY_NONE, event.text, false, false, app.clipboard);
  } else if (app.market.open) {
    if (app.graphics)
      app.market.handle_key(KEY_NONE, event.text, false, false, app.clipboard, app.graphics->definitions);
  } else if (app.options.open) {
    return;
  } else if (app.npc_panel.is_open()) {
    app.npc_keys.push_back(QueuedPanelKey{KEY_NONE, event.text});
  }
}

void handle_modifiers(App& app, const ModifiersEvent& event) {
  app.alt = event.alt;
  app.shift = event.shift;
  app.ctrl = event.ctrl;
}

void handle_pointer_moved(App& app, const PointerMoved& event) {
  // A scripted pointer keeps its place whatever the real mouse does.
  if (!app.pointer_scripted) app.pointer = {event.x, event.y};
}

void handle_button(App& app, const ButtonEvent& event) {
  switch (event.button) {
    case ButtonEvent::Button::Right:
      if (event.pressed) app.right_clicks.push_back(app.pointer);
      break;
    case ButtonEvent::Button::Left:
      if (app.audio) app.audio->open_output();
      {
        // The second and later clicks of a quick series count as repeats; a release never does.
        const bool repeat = event.pressed && event.clicks >= 2;
        // Until a screen names what the new press lands on, no later click of it acts anywhere.
        if (event.pressed && !repeat) app.press_chain.first.reset();
        app.clicks.push_back(QueuedClick{event.pressed ? QueuedClick::kPress : QueuedClick::kRelease,
                                         app.pointer.x, app.pointer.y, repeat});
      }
      break;
    case ButtonEvent::Button::Other: break;
  }
}

void handle_wheel(App& app, const WheelEvent& event) {
  const float d = event.unit == WheelEvent::Unit::Lines ? static_cast<float>(event.delta)
                                                        : static_cast<float>(event.delta / kWheelPixelsPerLine);
  if (app.changelog.open) {
    // Rounded per event with no remainder carried over, unlike the menu and the minimap below.
    app.changelog.wheel(base::sat_i32(base::round_half_away(d)));
    return;
  }
  if (!app.session) {
    // The fraction is kept for the next event: 0.5 left over plus 0.75 makes 1.25, which scrolls
    // one row and leaves 0.25. Whole rows are used up even on a screen that does not scroll.
    const float t = app.wheel + d;
    const int32_t n = base::sat_i32(t);
    app.wheel = t - static_cast<float>(n);
    const auto scroll = [n](uint32_t& rows) {
      // Worked out in 64 bits because the rows are unsigned: row 2 with 5 lines up gives -3,
      // clamped to 0 instead of wrapping. The list's length is not checked here.
      rows = static_cast<uint32_t>(std::clamp<int64_t>(int64_t{rows} - n, 0, UINT32_MAX));
    };
    if (app.menu.screen == Screen::CharSelect && !app.menu.pending_confirm) {
      scroll(app.menu.char_scroll);
    } else if (app.menu.screen == Screen::Legends) {
      scroll(app.menu.legends_scroll);
    }
    return;
  }
  // Returns before adding to app.wheel, so scrolling over a panel does not turn into a zoom once
  // it closes. An open chat line does not block the zoom.
  if (app.paused || app.options.open || app.market.open || app.npc_panel.is_open()) return;
  app.wheel += d;
  // Whole steps at once: one zoom step per line, a positive step zooming in. Taking them in one
  // go keeps a huge movement from looping for ever.
  const int32_t steps = base::sat_i32(app.wheel);
  app.wheel -= static_cast<float>(steps);
  uint32_t& zoom = app.minimap_zoom;
  // A smaller index is closer, hence the subtraction: zoom 1 with 3 steps gives -2, clamped to 0.
  zoom = static_cast<uint32_t>(std::clamp<int64_t>(int64_t{zoom} - steps, 0, UINT32_MAX));
}

void handle_focus(App& app, const FocusEvent& event) {
  if (event.gained) return;
  // Releases made while another window has the focus may never arrive here, so keys would
  // otherwise stay held.
  app.held_keys.clear();
  app.left_down_on_world = false;
}

std::string next_tell_recipient(App& app) {
  if (!app.session || app.session->whisper_partners.empty()) return "/tell ";
  const auto& partners = app.session->whisper_partners;
  const int64_t wanted = int64_t{app.tell_cycle} + (app.shift ? 1 : -1);
  // With three partners and the cycle at 3, calls give index 2, 1, 0 and then stay at 0; with
  // Shift they climb back and stop at 2. The clamp also covers a cycle left beyond the list's end.
  const int64_t i = std::clamp<int64_t>(wanted, 0, static_cast<int64_t>(partners.size()) - 1);
  app.tell_cycle = static_cast<uint32_t>(i);
  return fmt::format("/tell {} ", partners[static_cast<size_t>(i)]);
}

}  // namespace qlm::app

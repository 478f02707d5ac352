// The chat of the game path: the typed texts and the --say lines go to the server before the
// session poll, and the chat box is drawn after the side panel.

#include "frame/phases.hpp"
#include "base/numbers.hpp"
#include "hud/chat_box.hpp"

namespace qlm::app {
namespace {

// The scripted lines wait for the player's object, then go one every few seconds, or at once
// after a change of world.
constexpr int32_t kSayIntervalMs = 3000;

}  // namespace

void send_chat_texts(App& app, FrameValues& frame) {
  Game& game = *app.session;
  for (const std::string& text : app.chat_texts) game.say(text);
  app.chat_texts.clear();

  if (app.say_lines.empty() || !game.world || !game.world->player()) return;
  const auto now = static_cast<int32_t>(frame.clock.now_ms);
  if (app.last_say && app.last_say->world_changes == game.world_changes &&
      base::wrap_sub(now, app.last_say->time_ms) < kSayIntervalMs) {
    return;
  }
  game.say(app.say_lines.front());
  app.say_lines.erase(app.say_lines.begin());
  app.last_say = LastSay{game.world_changes, now};
}

void draw_chat_box(App& app, FrameValues& frame, UiCtx& ui) {
  if (!app.session) return;
  const Game& game = *app.session;
  const ChatBoxState state{game.chat, frame.player_name, app.chat_input ? &*app.chat_input : nullptr,
                           app.chat_scroll, frame.clock.now_ms};
  app.chat_name_regions = draw_chat_panel(ui, frame.layout, state);
}

}  // namespace qlm::app

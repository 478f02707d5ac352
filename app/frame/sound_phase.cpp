// The frame's sound and music: the audio follows the settings, plays the menu's click and the
// game's sounds, and keeps the map's track going.

#include "frame/phases.hpp"

namespace qlm::app {

void run_sound_and_music(App& app, FrameValues& frame) {
  if (!app.audio) return;
  std::optional<GameSoundRequests> game;
  if (app.session) game.emplace(GameSoundRequests{app.session->sounds, app.session->music});
  run_audio_frame(*app.audio, app.settings, app.script_start_ms.has_value(), app.menu.clicked,
                  game ? &*game : nullptr, frame.clock.now_ms);
}

}  // namespace qlm::app

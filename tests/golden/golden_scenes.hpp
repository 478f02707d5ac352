#pragma once
// The screens and windows of the golden frames, each built in-process from fixed data: the menus
// from a fixed signed-in account, the game from the local world server's own answers to a
// scripted connection. Every scene then runs the application's real frame at a fixed clock.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gfx/graphics.hpp"
#include "gfx/ui.hpp"

namespace qlm::app {
struct App;
}

namespace qlm::golden {

// The application of one scene: its state, and for a game the connection and the world server's
// visit that answer it. The graphics are lent to it while it draws.
class Scene {
 public:
  virtual ~Scene() = default;
  virtual app::App& app() = 0;
  // Before each frame at `now_ms`: what a server answers to what the client sent.
  virtual void before_frame(uint32_t now_ms) { (void)now_ms; }
  // A part of the frame left out of the comparison, when there is one.
  virtual std::optional<app::UiRect> hidden_box() const { return std::nullopt; }
};

struct ScreenCase {
  std::string name;
  std::function<std::unique_ptr<Scene>(const data::Definitions&, float width, float height)> make;
};

// Every screen and window, in the order they are drawn.
const std::vector<ScreenCase>& screen_cases();

// Runs the scene's application for a fixed count of frames 16 ms apart at a fixed clock, and
// returns the last frame as the --shot path saved it to `shot_file`.
base::Result<assets::RgbaImage> draw_settled_frame(Scene& scene, const std::string& shot_file);

}  // namespace qlm::golden

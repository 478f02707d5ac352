#pragma once
// The application state with a game session on a scripted connection, for the frame's tests.

#include "base/testing/scoped_env.hpp"
#include "client/app.hpp"
#include "frame/frame_values.hpp"
#include "gfx/fonts.hpp"
#include "gfx/graphics.hpp"
#include "hud/hud_fixture.hpp"
#include "render/gpu_null.hpp"
#include "session/session_fixture.hpp"
#include "testpeer/temp_folder.hpp"

namespace qlm::app::testing {

// A fresh application-data folder named by APPDATA while the object lives.
struct TempAppData {
  testpeer::TempFolder folder;
  base::testing::ScopedEnv appdata{"APPDATA", folder.path().string()};
};

// Whatever a frame saves (the settings after the version toast or a camera turn, the sign-in)
// goes to a temporary per-user folder, never to the real one of the user running the tests.
struct FrameFixture : SessionFixture {
  TempAppData app_data;
  App app;

  FrameFixture() { app.open_game_link = network.opener(); }

  // The player enters the fixture's map, and the session moves into the application state.
  void enter_game(int32_t now = 0) {
    enter(now);
    app.set_session(std::move(game));
  }

  world::WorldObject& player() { return *app.session->world->player(); }

  // A graphics state over the null device with the fixture's definitions and the real fonts.
  void attach_null_graphics(uint32_t width, uint32_t height) {
    auto renderer = render::Renderer::create(std::make_unique<render::gpu::NullDevice>(), width, height);
    ASSERT_TRUE(renderer) << renderer.error().text;
    app.graphics = std::make_unique<Graphics>(Graphics{std::move(renderer).value()});
    app.graphics->definitions = defs;
    app.graphics->fonts = load_fonts(read_font("DejaVuSans.ttf"), read_font("DejaVuSans-Bold.ttf")).value();
  }
};

// A game frame of 1280 × 720 with a graphics state over the null device and the real fonts.
struct GameFrameFixture : FrameFixture {
  FrameValues frame;

  void SetUp() override {
    attach_null_graphics(1280, 720);
    frame.layout = frame_layout(1280, 720);
  }

  bool drew_colour(uint32_t colour) const {
    for (const render::Vertex& v : app.graphics->renderer.vertices)
      if (v.mul == render::colour_rgba(colour)) return true;
    return false;
  }
};

}  // namespace qlm::app::testing

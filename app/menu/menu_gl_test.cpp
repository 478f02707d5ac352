// The main menu of a signed-out player and the sign-in screen, drawn by OpenGL on a real window
// (run under xvfb-run) at two sizes, saved as PNG files in the build folder for a person to look
// at, and checked at a few pixels.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gfx/startup_window.hpp"
#include "menu/menu_state.hpp"
#include "render/gpu_gl.hpp"
#include "shell/screenshot.hpp"

namespace qlm::app {
namespace {

struct Rgb {
  int r, g, b;
};
Rgb at(const render::RgbaImage& image, float x, float y) {
  const auto px = static_cast<uint32_t>(x), py = static_cast<uint32_t>(y);
  const uint8_t* p = &image.pixels.at((size_t{py} * image.width + px) * 4);
  return {p[0], p[1], p[2]};
}

const MenuHitRegion& region(const MenuState& menu, MenuAction action) {
  for (const MenuHitRegion& r : menu.hit_regions)
    if (r.action == action) return r;
  throw std::runtime_error("no such region");
}

// One frame of the menu at a size, saved under `name`; the menu's regions stay for the checks.
render::RgbaImage shoot(MenuState& menu, int width, int height, const std::string& name) {
  SDL_Window* window = SDL_CreateWindow("menu test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                        render::gpu::gl_window_flags());
  EXPECT_NE(window, nullptr) << SDL_GetError();
  if (!window) return {};
  render::RgbaImage shot;
  {
    StartupResult started = start_renderer_and_assets(window);
    EXPECT_TRUE(started) << started.error().text;
    if (started) {
      Graphics& g = **started;
      // Two frames 16 ms apart, the second one animated and with the caret shown.
      for (uint32_t now : {1044u, 1060u}) {
        g.renderer.begin_frame();
        g.renderer.end_world(render::PostFilter::None, 0);
        UiCtx ui = g.ui();
        menu.draw(ui, static_cast<float>(width), static_cast<float>(height), -1, -1, now);
        if (now == 1060) {
          EXPECT_TRUE(g.renderer.request_capture());
        }
        EXPECT_EQ(g.renderer.render(0x000000), render::gpu::SurfaceStatus::Success);
      }
      if (auto capture = g.renderer.take_capture()) {
        shot = std::move(*capture);
        const std::string file = std::string(QLM_BINARY_DIR) + "/" + name;
        EXPECT_TRUE(save_screenshot(file, shot));
        std::printf("frame saved to %s\n", file.c_str());
      }
    }
  }
  SDL_DestroyWindow(window);
  EXPECT_EQ(shot.width, static_cast<uint32_t>(width));
  return shot;
}

MenuState signed_out_menu() {
  MenuState menu;
  menu.server_label = "Account server: https://accounts.example.com/api";
  menu.version_label = "v1.2.8 (test)  ·  Changelog";
  return menu;
}

class MenuGl : public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "x11", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError() << " (run under xvfb-run)";
    render::gpu::set_gl_window_attributes();
  }
  // No SDL_Quit: it drops SDL's D-Bus connection, whose blocks (allocated where no stack can be
  // unwound) would then be reported as leaks at exit.
};

TEST_P(MenuGl, MainMenuOfASignedOutPlayer) {
  const auto [w, h] = GetParam();
  MenuState menu = signed_out_menu();
  const auto shot = shoot(menu, w, h, "menu_main_" + std::to_string(w) + "x" + std::to_string(h) + ".png");
  ASSERT_FALSE(shot.pixels.empty());
  // The sky's darkest band at the top left, under the shade.
  const Rgb sky = at(shot, 2, 2);
  EXPECT_LT(sky.r + sky.g + sky.b, 40);
  // Play is orange in its left part, away from its label.
  const MenuHitRegion& play = region(menu, MenuAction::Play);
  const Rgb button = at(shot, play.x + 6, play.y + play.h / 2);
  EXPECT_GT(button.r, 200);
  EXPECT_LT(button.b, 110);
  // Sign in and Register side by side, dark violet.
  const MenuHitRegion& sign_in = region(menu, MenuAction::OpenSignIn);
  EXPECT_LT(sign_in.x + sign_in.w, region(menu, MenuAction::OpenRegister).x);
  const Rgb dark = at(shot, sign_in.x + 4, sign_in.y + sign_in.h / 2);
  EXPECT_LT(dark.r, 90);
  EXPECT_GT(dark.b, dark.g);
}

TEST_P(MenuGl, SignInScreen) {
  const auto [w, h] = GetParam();
  MenuState menu = signed_out_menu();
  menu.screen = Screen::SignIn;
  menu.set_field(0, "ada@example.com");
  menu.focused_field = 1;
  const auto shot = shoot(menu, w, h, "menu_sign_in_" + std::to_string(w) + "x" + std::to_string(h) + ".png");
  ASSERT_FALSE(shot.pixels.empty());
  // Inside the password box, right of where its caret and placeholder stand: the field's dark face.
  for (const MenuHitRegion& r : menu.hit_regions) {
    if (r.action != MenuAction::FocusField) continue;
    const Rgb inside = at(shot, r.x + r.w - 8, r.y + r.h / 2);
    EXPECT_LT(inside.r + inside.g + inside.b, 90) << "field " << r.arg_u64;
  }
  const MenuHitRegion& submit = region(menu, MenuAction::SubmitSignIn);
  EXPECT_GT(at(shot, submit.x + 6, submit.y + submit.h / 2).r, 200);
  // The remember-me switch is on: an orange track.
  const MenuHitRegion& remember = region(menu, MenuAction::ToggleRememberMe);
  EXPECT_GT(at(shot, remember.x + 3, remember.y + remember.h / 2).r, 200);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MenuGl, ::testing::Values(std::pair{800, 600}, std::pair{1920, 1080}));

}  // namespace
}  // namespace qlm::app

// The main menu of a signed-out player and the sign-in screen, drawn by OpenGL on a real window
// (run under xvfb-run) at two sizes, saved as PNG files in the build folder for a person to look
// at, and checked at a few pixels.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/screenshot.hpp"
#include "gfx/startup_window.hpp"
#include "menu/menu_state.hpp"
#include "render/gl_test_window.hpp"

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

// A menu to draw and the file its frame is saved as.
struct Shot {
  MenuState* menu;
  std::string name;
};

// One frame of each menu at a size in one window, saved under its name; the menus' regions stay
// for the checks.
std::vector<render::RgbaImage> shoot_each(const std::vector<Shot>& shots, int width, int height) {
  SDL_Window* window = SDL_CreateWindow("menu test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                        render::gpu::gl_window_flags());
  EXPECT_NE(window, nullptr) << SDL_GetError();
  std::vector<render::RgbaImage> images(shots.size());
  if (!window) return images;
  {
    StartupResult started = start_renderer_and_assets(window);
    EXPECT_TRUE(started) << started.error().text;
    for (size_t k = 0; started && k < shots.size(); ++k) {
      Graphics& g = **started;
      // Two frames 16 ms apart, the second one animated and with the caret shown.
      for (uint32_t now : {1044u, 1060u}) {
        g.renderer.begin_frame();
        g.renderer.end_world(render::PostFilter::None, 0);
        UiCtx ui = g.ui();
        shots[k].menu->draw(ui, static_cast<float>(width), static_cast<float>(height), -1, -1, now);
        if (now == 1060) {
          EXPECT_TRUE(g.renderer.request_capture());
        }
        EXPECT_EQ(g.renderer.render(0x000000), render::gpu::SurfaceStatus::Success);
      }
      if (auto capture = g.renderer.take_capture()) {
        images[k] = std::move(*capture);
        const std::string file = std::string(QLM_BINARY_DIR) + "/" + shots[k].name;
        EXPECT_TRUE(save_screenshot(file, images[k]));
        std::printf("frame saved to %s\n", file.c_str());
      }
      EXPECT_EQ(images[k].width, static_cast<uint32_t>(width)) << shots[k].name;
    }
  }
  SDL_DestroyWindow(window);
  return images;
}

render::RgbaImage shoot(MenuState& menu, int width, int height, const std::string& name) {
  return std::move(shoot_each({{&menu, name}}, width, height).front());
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
    ASSERT_EQ(render::testing::init_test_video(), 0) << SDL_GetError() << " (run under xvfb-run)";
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

// A signed-in account with three characters, three world servers, fame lists and a grave.
MenuState signed_in_menu() {
  MenuState menu = signed_out_menu();
  net::CharListReply list;
  list.account_id = 7;
  list.account_name = "Tester";
  list.max_num_chars = 4;
  list.credits = 1250;
  list.fame = 340;
  list.next_char_slot_price = 600;
  list.chars = {
      {11, 0x0300, 12, false, 9000, 180, {0x1000, 0x1050, 0x1041, 0x1060}, 0, 0, 0},
      {12, 0x0310, 5, false, 800, 40, {0x1020, 0x1031, -1, -1}, 0, 0, 0x1402},
      {13, 0x030E, 20, false, 40000, 900, {0x1011, 0x1030, 0x1040, -1}, 0, 0, 0},
  };
  list.class_stats = {{0x0300, {14, 260}}, {0x0310, {6, 40}}, {0x030E, {20, 2100}}};
  list.owned_skins = {0x1402};
  list.news = {{"fame", "Knight, level 9", "Slain by the Hollow Wraith", "fame:4", 1765843200},
               {"fame", "Ranger, level 3", "Lost in the Mire", "fame:5", 1765000000}};
  list.servers = {{"Lanternfall", "127.0.0.1", 2050, false, 0.25f, ""},
                  {"Emberdeep", "127.0.0.1", 2051, false, 0.7f, "(412)"},
                  {"Proving Grounds", "127.0.0.1", 2052, true, 1.0f, ""}};
  menu.char_list = list;
  menu.chosen_server = 1;
  menu.screen = Screen::CharSelect;
  const char* names[] = {"Aldric", "Brenna", "Corvin", "Dessa", "Eamon", "Fionn", "Greer", "Hollis",
                         "Isolde", "Jarrah", "Kestrel", "Lorne"};
  std::vector<net::FameListEntry> fame;
  for (int32_t k = 0; k < 12; ++k) {
    const uint16_t type = k % 3 == 0 ? 0x0300 : k % 3 == 1 ? 0x0310 : 0x030E;
    fame.push_back({{k + 1, 100 + k, names[k], type, 0, 0, 0}, {0x1000, 0x1050, -1, 0x1060}, 5000 - 350 * k});
  }
  menu.fame_list = fame;
  menu.recent_deaths = std::vector<net::RecentDeath>{
      {{3, 40, "Marrow", 0x0310, 0, 0, 0}, 14, 620, "Hollow Wraith", "Lanternfall", 30},
      {{4, 41, "Nerys", 0x030E, 0, 0, 0}, 20, 2400, "", "", 7200},
      {{5, 42, "Osric", 0x0300, 0, 0, 0}, 8, 150, "a very long-named creature of the deep marshes", "Emberdeep", 200000},
  };
  return menu;
}

std::string sized(const char* name, int w, int h) {
  return std::string(name) + "_" + std::to_string(w) + "x" + std::to_string(h) + ".png";
}

// The signed-in screens in one window: the character select with three characters, the legends
// of the week, the recent deaths, the server list, and the class, graveyard, account and
// memorial screens.
TEST_P(MenuGl, SignedInScreens) {
  const auto [w, h] = GetParam();
  MenuState char_select = signed_in_menu();
  MenuState legends = signed_in_menu();
  legends.screen = Screen::Legends;
  MenuState deaths = signed_in_menu();
  deaths.screen = Screen::Legends;
  deaths.legends_span = 3;
  MenuState servers = signed_in_menu();
  servers.screen = Screen::Servers;
  std::vector<MenuState> others;
  for (const Screen screen :
       {Screen::ChooseClass, Screen::ClassPage, Screen::Graveyard, Screen::Account, Screen::Memorial}) {
    MenuState& menu = others.emplace_back(signed_in_menu());
    menu.screen = screen;
    menu.class_type = 0x0310;
    menu.set_field(0, "tester@zarnhollow.test");
    net::CharFameReply memorial;
    memorial.killed_by = "Hollow Wraith";
    memorial.object_type = 0x0300;
    memorial.level = 9;
    memorial.base_fame = 180;
    memorial.total_fame = 245;
    memorial.bonuses = {{"Fought beside friends", 25}, {"Well equipped", 40}};
    memorial.stats = {{"Shots", 250}, {"ShotsThatDamage", 100}, {"MonsterKills", 140}, {"MinutesActive", 75}};
    menu.memorial = memorial;
    menu.memorial_from_graveyard = true;
  }
  std::vector<Shot> shots{{&char_select, sized("menu_char_select", w, h)},
                          {&legends, sized("menu_legends", w, h)},
                          {&deaths, sized("menu_recent_deaths", w, h)},
                          {&servers, sized("menu_servers", w, h)}};
  for (MenuState& menu : others)
    shots.push_back({&menu, sized(("menu_screen" + std::to_string(static_cast<int>(menu.screen))).c_str(), w, h)});
  const auto images = shoot_each(shots, w, h);
  for (const auto& image : images) ASSERT_FALSE(image.pixels.empty());

  // Three character cards inside the window, the new-character card, and the server pill (the
  // last Servers region) below the grid.
  size_t cards = 0;
  for (const MenuHitRegion& r : char_select.hit_regions) {
    if (r.action != MenuAction::PickChar) continue;
    ++cards;
    EXPECT_GE(r.x, 0);
    EXPECT_LE(r.x + r.w, static_cast<float>(w));
  }
  EXPECT_EQ(cards, 3u);
  const MenuHitRegion& extra = region(char_select, MenuAction::OpenChooseClass);
  float pill_y = 0;
  for (const MenuHitRegion& r : char_select.hit_regions)
    if (r.action == MenuAction::OpenServers) pill_y = r.y;
  EXPECT_LT(extra.y + extra.h, pill_y);

  // The current legends tab is orange; three recent deaths open memorials.
  for (const MenuHitRegion& r : legends.hit_regions) {
    if (r.action == MenuAction::PickLegendsSpan && r.arg_u64 == 0) {
      EXPECT_GT(at(images[1], r.x + 8, r.y + r.h / 2).r, 200);
    }
  }
  size_t death_rows = 0;
  for (const MenuHitRegion& r : deaths.hit_regions) death_rows += r.action == MenuAction::OpenLegendsMemorial;
  EXPECT_EQ(death_rows, 3u);

  // The chosen server's row has an orange border at its left edge.
  for (const MenuHitRegion& r : servers.hit_regions) {
    if (r.action == MenuAction::ChooseServer && r.arg_u64 == 1) {
      EXPECT_GT(at(images[3], r.x, r.y + r.h / 2).r, 180);
    }
  }

  for (const MenuState& menu : others) {
    EXPECT_TRUE(std::any_of(menu.hit_regions.begin(), menu.hit_regions.end(),
                            [](const MenuHitRegion& r) { return r.action == MenuAction::Back; }))
        << static_cast<int>(menu.screen);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, MenuGl, ::testing::Values(std::pair{800, 600}, std::pair{1920, 1080}));

}  // namespace
}  // namespace qlm::app

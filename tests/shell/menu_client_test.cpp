// The real client's menus under a virtual display, with an empty per-user folder: what the first
// frames show, the once-per-run version toast and the seen version it saves, and the sign-in
// screen, the options window and the changelog window opened by scripted clicks.

#include "assets/image.hpp"
#include "client_program.hpp"
#include "support/client_run.hpp"
#include "testpeer/temp_folder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>

namespace {

namespace fs = std::filesystem;
using qlm::testing::ClientRun;
using qlm::testing::read_file;
using testing::HasSubstr;

struct Shot {
  qlm::assets::RgbaImage image;

  // Pixels of [x0, x1) × [y0, y1) whose red, green and blue pass `test`.
  template <typename Test>
  size_t count_in(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, Test test) const {
    size_t n = 0;
    for (uint32_t y = y0; y < y1; ++y) {
      for (uint32_t x = x0; x < x1; ++x) {
        const uint8_t* p = &image.pixels[(size_t{y} * image.width + x) * 4];
        n += test(p[0], p[1], p[2]);
      }
    }
    return n;
  }
  // The interface's orange accent.
  size_t orange_in(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) const {
    return count_in(x0, y0, x1, y1, [](int r, int g, int b) { return r > 200 && g > 80 && g < 160 && b < 100; });
  }
  // The yellow of the title's letters.
  size_t yellow_in(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) const {
    return count_in(x0, y0, x1, y1, [](int r, int g, int b) { return r > 200 && g > 160 && b < 140; });
  }
  // Not near black.
  size_t lit_in(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) const {
    return count_in(x0, y0, x1, y1, [](int r, int g, int b) { return r + g + b > 60; });
  }
  // Brighter than the backdrop ever is: the interface's light text.
  size_t bright_in(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) const {
    return count_in(x0, y0, x1, y1, [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; });
  }
};

// A scripted press and release at (x, y) soon after the first frame; then the pointer moves away.
std::string click_at(uint32_t x, uint32_t y) {
  const std::string at = std::to_string(x) + "," + std::to_string(y);
  return "down@300:" + at + ";up@350:" + at + ";move@400:990,360";
}

// One run at 1000 × 720 (menu scale 1) that saves a shot `seconds` after it started (late enough
// for the scripted clicks under load), then its picture.
Shot run_and_shoot(const fs::path& appdata, const fs::path& shot, const std::string& mouse_script = "",
                   const std::string& seconds = "6") {
  std::vector<std::string> args{"--size", "1000x720", "--shot", shot.string(), "--shot-after", seconds};
  if (!mouse_script.empty()) {
    args.push_back("--mouse-script");
    args.push_back(mouse_script);
  }
  ClientRun run(kClient, args, "", {}, {"APPDATA=" + appdata.string()});
  EXPECT_EQ(run.wait(), 0) << run.err();
  const std::string png = read_file(shot);
  auto image =
      qlm::assets::decode_image("shot.png", std::span(reinterpret_cast<const uint8_t*>(png.data()), png.size()));
  EXPECT_TRUE(image) << run.err();
  if (!image) return {};
  EXPECT_EQ(image->width, 1000u);
  EXPECT_EQ(image->height, 720u);
  return {std::move(*image)};
}

// The main menu at 1000 × 720 for a player without a saved sign-in: the title's letters are 11
// pixels a cell from y 86, the buttons a column 320 wide from x 340.
constexpr uint32_t kOptionsX = 417, kThirdRowY = 415, kSignInY = 357;

TEST(MenuClient, TheFirstRunShowsTheMainMenuAndTheVersionToastOnce) {
  qlm::testpeer::TempFolder folder;
  const fs::path appdata = folder / "appdata";
  const Shot first = run_and_shoot(appdata, folder / "first.png");
  ASSERT_FALSE(first.image.pixels.empty());
  const std::string settings = read_file(appdata / "Quillmoor-pc" / "settings.txt");
  EXPECT_THAT(settings, HasSubstr("\nseenVersion=1.2.8\n"));

  // The backdrop covers the window, the block-letter title is yellow, the subtitle light, the Play
  // button orange, and the toast's link sits at the top left.
  EXPECT_GT(first.lit_in(0, 0, 1000, 720), 1000u * 720 / 2);
  EXPECT_GT(first.yellow_in(180, 86, 820, 185), 5000u) << "the title's letters";
  EXPECT_GT(first.bright_in(330, 190, 670, 210), 100u) << "the subtitle";
  EXPECT_GT(first.orange_in(345, 272, 655, 320), 10000u) << "the Play button";
  EXPECT_GT(first.orange_in(16, 16, 300, 72), 50u) << "the toast's link";

  const Shot second = run_and_shoot(appdata, folder / "second.png");
  ASSERT_FALSE(second.image.pixels.empty());
  EXPECT_LT(second.orange_in(16, 16, 300, 72), 5u) << "no toast on a second run of the same version";
}

TEST(MenuClient, AClickOnSignInShowsTheSignInForm) {
  qlm::testpeer::TempFolder folder;
  const Shot shot =
      run_and_shoot(folder / "appdata", folder / "signin.png", click_at(kOptionsX, kSignInY));
  ASSERT_FALSE(shot.image.pixels.empty());
  // The form panel stands at x 596, y 150: its "Sign in" button is orange, the menu's Play button gone.
  EXPECT_GT(shot.orange_in(630, 435, 940, 470), 5000u) << "the Sign in button";
  EXPECT_LT(shot.orange_in(345, 272, 500, 320), 100u) << "the main menu's Play button";
  EXPECT_GT(shot.bright_in(620, 170, 900, 210), 100u) << "the form's title";
}

TEST(MenuClient, TheOptionsWindowOpensFromTheMainMenu) {
  qlm::testpeer::TempFolder folder;
  const Shot shot =
      run_and_shoot(folder / "appdata", folder / "options.png", click_at(kOptionsX, kThirdRowY));
  ASSERT_FALSE(shot.image.pixels.empty());
  // Panel scale 0.872: the panel from (230, 22), its current tab "Controls" an orange pill.
  EXPECT_GT(shot.orange_in(362, 39, 450, 61), 600u) << "the current tab";
  EXPECT_GT(shot.bright_in(250, 80, 760, 600), 1000u) << "the key rows";
  EXPECT_GT(shot.orange_in(648, 652, 750, 685), 2000u) << "the Done button";
}

TEST(MenuClient, TheToastOpensTheChangelogWindow) {
  qlm::testpeer::TempFolder folder;
  const Shot shot = run_and_shoot(folder / "appdata", folder / "changelog.png", click_at(40, 30));
  ASSERT_FALSE(shot.image.pixels.empty());
  // The panel is 640 × 640 from (180, 40); the newest version heads the list in orange.
  EXPECT_GT(shot.orange_in(206, 134, 420, 160), 100u) << "the first version heading";
  EXPECT_GT(shot.bright_in(200, 55, 420, 90), 100u) << "the title";
  EXPECT_LT(shot.orange_in(16, 16, 170, 72), 5u) << "the toast is gone";
}

}  // namespace

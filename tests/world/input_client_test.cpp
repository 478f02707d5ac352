// The real client's hotkeys and pointer overlays in the local world: the Nexus key in the Nexus
// sends nothing, the interact key next to the portal enters it, and the pointer over the side
// panel's weapon slot shows the wand's tooltip in the saved frame, at a small, a middle and a
// large window.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "world/world_client_fixture.hpp"

namespace qlm {
namespace {

using namespace world_test;
namespace fs = std::filesystem;

struct HotkeysAndTooltip : WorldClientAtSize {};

TEST_P(HotkeysAndTooltip, HotkeysAtThePortalAndTheTooltipOfTheWornWand) {
  const fs::path shot = fs::path(QLM_BINARY_DIR) / ("input_tooltip_" + size() + ".png");
  const float ui = hud_scale(w(), h()), panel_x = std::round(float(w()) - 200 * ui);
  // The pointer rests on the weapon slot, at (30, 326) of the panel.
  const int ax = int(std::lround(panel_x + 30 * ui)), ay = int(std::lround(326 * ui));
  std::vector<std::string> args = client_args(shot, size());
  args.back() = "10";  // --shot-after: time to walk to the portal and press the keys
  // Next to the portal (4.5, 12.5); then the Nexus key, a pause, the interact key, waiting.
  const std::string pointer = std::to_string(ax) + "," + std::to_string(ay);
  for (const char* option : {"--walk-to", "4.5,12.2", "--hold", "r:400", "--hold", "-:400", "--hold", "0:400",
                             "--hold", "-:30000", "--mouse", pointer.c_str()})
    args.push_back(option);
  world->hold_enemy_fire();
  testing::ClientRun run(QLM_CLIENT, args);
  ASSERT_EQ(run.wait(), 0) << run.err();

  const auto received = world->received();
  EXPECT_TRUE(received_of<proto::client::Escape>(received).empty()) << "already in the Nexus";
  const auto portals = received_of<proto::client::UsePortal>(received);
  ASSERT_EQ(portals.size(), 1u) << run.err();
  EXPECT_EQ(portals[0].object_id, 3);

  const auto image = read_png(shot);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, uint32_t(w()));
  // The tooltip (230 wide) opens left of the pointer, since it would leave the window on the
  // right: its dark violet body covers the world left of the side panel's edge and the panel's
  // stats.
  const auto body = [](uint32_t c) {
    const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
    return r < 0x30 && g < 0x28 && b < 0x40 && b > g;
  };
  const Box inside{uint32_t(ax - 218 * ui), uint32_t(ay + 63 * ui), uint32_t(ax - 44 * ui), uint32_t(ay + 145 * ui)};
  const double area = double(inside.right - inside.left) * double(inside.bottom - inside.top);
  EXPECT_GT(double(count_pixels(*image, inside, body)), 0.5 * area) << "the tooltip's body";
  // The wand is the player's class's own weapon: no orange "Not usable by" line at its foot.
  const Box tooltip{uint32_t(ax - 238 * ui), uint32_t(ay), uint32_t(ax - 8 * ui), uint32_t(ay + 190 * ui)};
  EXPECT_EQ(count_pixels(*image, tooltip, [](uint32_t c) { return c == 0xFC8642; }), 0u) << "usable";
  // Below it the world again (a wandering slime's dark outline may pass there).
  const Box below{uint32_t(ax - 218 * ui), uint32_t(ay + 190 * ui), uint32_t(ax - 44 * ui), uint32_t(ay + 202 * ui)};
  const double below_area = double(below.right - below.left) * double(below.bottom - below.top);
  EXPECT_LT(double(count_pixels(*image, below, body)), 0.1 * below_area) << "the world below it";
}

INSTANTIATE_TEST_SUITE_P(Windows, HotkeysAndTooltip,
                         ::testing::Values(std::pair{800, 600}, std::pair{1280, 720}, std::pair{1600, 1000}),
                         size_name);

}  // namespace
}  // namespace qlm

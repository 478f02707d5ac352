// The real client's hotkeys and pointer overlays in the local world: the Nexus key in the Nexus
// sends nothing, the interact key next to the portal enters it, and the pointer over the side
// panel's weapon slot shows the wand's tooltip in the saved frame.

#include <gtest/gtest.h>

#include <filesystem>

#include "world/world_client_fixture.hpp"

namespace qlm {
namespace {

using namespace world_test;
namespace fs = std::filesystem;

TEST_F(WorldClient, HotkeysAtThePortalAndTheTooltipOfTheWornWand) {
  const fs::path shot = fs::path(QLM_BINARY_DIR) / "input_tooltip.png";
  std::vector<std::string> args = client_args(shot, "1280x720");
  args.back() = "10";  // --shot-after: time to walk to the portal and press the keys
  // Next to the portal (4.5, 12.5); then the Nexus key, a pause, the interact key, waiting.
  // The pointer rests on the weapon slot: (14, 307) of the panel at the scale 720 / 700.
  for (const char* option : {"--walk-to", "4.5,12.2", "--hold", "r:400", "--hold", "-:400", "--hold", "0:400",
                             "--hold", "-:30000", "--mouse", "1105,335"})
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
  ASSERT_EQ(image->width, 1280u);
  // The tooltip opens left of the pointer (it would leave the window on the right): its dark
  // violet body covers the grass left of the side panel's edge at 1074, and the panel's stats.
  const auto body = [](uint32_t c) {
    const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
    return r < 0x30 && g < 0x28 && b < 0x40 && b > g;
  };
  EXPECT_GT(count_pixels(*image, {880, 400, 1060, 520}, body), 12000u) << "the tooltip's body";
  // Just below it the field's grass again (its slimes wander further down).
  EXPECT_EQ(count_pixels(*image, {880, 532, 1060, 548}, body), 0u) << "grass below it";
}

}  // namespace
}  // namespace qlm

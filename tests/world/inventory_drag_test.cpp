// The real client drags an item between two inventory slots by a pointer script: the world
// server sees the swap, makes it its own, and the frame shows the item in its new slot, at a
// small, a middle and a large window.

#include <gmock/gmock.h>

#include <cmath>

#include "world_client_fixture.hpp"

namespace qlm::world_test {
namespace {

constexpr int32_t kPlayerId = 1;
constexpr int32_t kIronSword = 0x1000;  // the player's inventory slot 6 holds it

// The window pixel of a design point of the side panel.
struct PanelPoint {
  float ui;
  float panel_x;
  PanelPoint(int w, int h) : ui(hud_scale(w, h)), panel_x(std::round(float(w) - 200 * ui)) {}
  int x(float design) const { return int(std::lround(panel_x + design * ui)); }
  int y(float design) const { return int(std::lround(design * ui)); }
};

// Pixels of an item slot's lower right that stand out from its dark face (its number sits at the
// top left): the item's icon.
size_t icon_pixels(const assets::RgbaImage& image, const PanelPoint& at, float left, float top) {
  const Box box{uint32_t(at.x(left + 16)), uint32_t(at.y(top + 16)), uint32_t(at.x(left + 36)),
                uint32_t(at.y(top + 36))};
  return count_pixels(image, box, [](uint32_t rgb) {
    const int r = int(rgb >> 16), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
    return r + g + b > 200;
  });
}

struct InventoryDrag : WorldClientAtSize {};

TEST_P(InventoryDrag, APointerScriptDragsAnItemBetweenInventorySlots) {
  const fs::path shot = fs::path(QLM_BINARY_DIR) / ("inventory_drag_" + size() + ".png");
  const PanelPoint at(w(), h());
  // Inventory slot 6 is the third of the first row (design x 102), slot 11 the last of the second.
  const std::string from = std::to_string(at.x(122)) + "," + std::to_string(at.y(401));
  const std::string middle = std::to_string(at.x(144)) + "," + std::to_string(at.y(423));
  const std::string to = std::to_string(at.x(166)) + "," + std::to_string(at.y(445));
  // The script's clock starts on the main menu, while the sign-in runs: the drag waits until the
  // world has surely opened, also on a busy machine.
  std::vector<std::string> args = client_args(shot, size());
  args.back() = "12";  // --shot-after: well after the drop and the server's next tick
  for (const std::string& part :
       {std::string("--mouse-script"), "move@7000:" + from + ";down@7100:" + from + ";move@7300:" + middle +
                                           ";move@7500:" + to + ";up@7700:" + to})
    args.push_back(part);
  testing::ClientRun run(QLM_CLIENT, args);
  ASSERT_EQ(run.wait(), 0) << run.err();

  const auto swaps = received_of<proto::client::InvSwap>(world->received());
  ASSERT_EQ(swaps.size(), 1u) << run.err();
  EXPECT_EQ(swaps[0].from, (proto::SlotRef{kPlayerId, 6, kIronSword}));
  EXPECT_EQ(swaps[0].to, (proto::SlotRef{kPlayerId, 11, -1}));
  EXPECT_TRUE(received_of<proto::client::InvDrop>(world->received()).empty());

  const auto image = read_png(shot);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, uint32_t(w()));
  // The ticks after the swap carry the server's slots: the sword stays where it was dropped.
  EXPECT_EQ(icon_pixels(*image, at, 102, 381), 0u) << "slot 6 is empty";
  EXPECT_GT(icon_pixels(*image, at, 146, 425), 20u * at.ui * at.ui) << "slot 11 shows the sword";
}

INSTANTIATE_TEST_SUITE_P(Windows, InventoryDrag,
                         ::testing::Values(std::pair{800, 600}, std::pair{1280, 720}, std::pair{1600, 1000}),
                         size_name);

}  // namespace
}  // namespace qlm::world_test

// The real client opens the potion storage by --npc in the local world: the panel asks the local
// account service for the account's potions and is drawn over the world, in a small and a large
// window.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "account_service/account_service.hpp"
#include "world/world_client_fixture.hpp"

namespace qlm {
namespace {

using namespace world_test;

// The storage panel's rectangle in a window of w × h pixels (480 × 472 design pixels, centred,
// shrunk to 94% of the window when it does not fit at the interface scale).
Box storage_panel_box(uint32_t w, uint32_t h) {
  const float ui = std::clamp(std::min(float(h) / 700, float(w) * 0.28f / 200), 0.45f, 4.0f);
  const float k = std::min({1.0f, 0.94f * float(w) / (ui * 480), 0.94f * float(h) / (ui * 472)}) * ui;
  const float pw = 480 * k, ph = 472 * k;
  const auto x = static_cast<uint32_t>(std::round((float(w) - pw) / 2));
  const auto y = static_cast<uint32_t>(std::round((float(h) - ph) / 2));
  return {x, y, x + static_cast<uint32_t>(pw), y + static_cast<uint32_t>(ph)};
}

bool is_store_orange(uint32_t c) {
  const uint32_t r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
  return r > 200 && g > 80 && g < 170 && b < 110;
}
bool is_panel_violet(uint32_t c) {
  const uint32_t r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
  return b > r && r > g && b < 0x60;
}

TEST_F(WorldClient, ThePotionStorageOpensByNpcHookAndShowsTheAccountsPotions) {
  for (const auto& [size, w, h] : {std::tuple{"640x400", 640u, 400u}, std::tuple{"1920x1080", 1920u, 1080u}}) {
    SCOPED_TRACE(size);
    const fs::path shot = fs::path(QLM_BINARY_DIR) / fmt::format("npc_storage_{}.png", size);
    std::vector<std::string> args = client_args(shot, size);
    args.insert(args.end(), {"--npc", "PotionStorage"});
    testing::ClientRun run(QLM_CLIENT, args);
    ASSERT_EQ(run.wait(), 0) << run.err();

    bool asked = false;
    for (const auto& request : accounts->requests()) {
      if (request.target != "/account/grabPotions") continue;
      asked = true;
      EXPECT_EQ(account_service::parse_form(request.body).at("guid"), "tester@zarnhollow.test");
    }
    EXPECT_TRUE(asked) << run.err();

    const auto image = read_png(shot);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, w);
    const Box panel = storage_panel_box(w, h);
    const size_t area = size_t(panel.right - panel.left) * (panel.bottom - panel.top);
    // The panel's dark face covers its rectangle, and each of the eight rows has an orange Store.
    EXPECT_GT(count_pixels(*image, panel, is_panel_violet), area / 3);
    const Box store_column{panel.left + (panel.right - panel.left) * 45 / 100,
                           panel.top + (panel.bottom - panel.top) / 6, panel.left + (panel.right - panel.left) * 60 / 100,
                           panel.bottom - (panel.bottom - panel.top) / 6};
    EXPECT_GT(count_pixels(*image, store_column, is_store_orange), area / 200);
  }
}

}  // namespace
}  // namespace qlm

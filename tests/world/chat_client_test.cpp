// The chat box and the trade window of the real client in the local world: a line typed at the
// keyboard reaches the world server, comes back as the world's chat and shows at the bottom left,
// and a trade the second player opens shows both offers in the middle of the world area.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <thread>

#include "world/world_client_fixture.hpp"

namespace qlm {
namespace {

using namespace world_test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::string> with_shot_after(std::vector<std::string> args, const std::string& seconds) {
  const auto at = std::find(args.begin(), args.end(), "--shot-after");
  if (at != args.end()) *(at + 1) = seconds;
  return args;
}

bool joined(const std::vector<tools::ReceivedPacket>& packets) {
  return !received_of<proto::client::Load>(packets).empty() || !received_of<proto::client::Create>(packets).empty();
}

std::string client_window(const testing::ClientRun& run) {
  const std::string id = testing::find_client_window();
  EXPECT_FALSE(id.empty()) << run.err();
  return id;
}

bool is_accent(uint32_t rgb) {
  const int r = int(rgb >> 16), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
  return r > 220 && g > 100 && g < 150 && b < 90;
}
bool is_name_green(uint32_t rgb) {
  const int r = int(rgb >> 16), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
  return g > 200 && r < 80 && b < 80;
}

// Typed at the keyboard: Enter opens the line, the text, Enter sends it; then a second line is
// left open so that the screenshot shows the input with its caret.
TEST_F(WorldClient, ATypedChatLineGoesToTheServerAndShowsInTheChatBox) {
  for (const auto& [w, h] : {std::pair{800, 600}, std::pair{1600, 1000}}) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    SCOPED_TRACE(size);
    const fs::path shot = fs::path(QLM_BINARY_DIR) / ("chat_" + size + ".png");
    testing::ClientRun run(QLM_CLIENT, with_shot_after(client_args(shot, size), "16"));
    ASSERT_TRUE(world->wait_for(joined, 40s)) << run.err();
    const std::string id = client_window(run);
    ASSERT_FALSE(id.empty());
    testing::run_command("sleep 2; xdotool windowfocus --sync " + id +
                         " && xdotool key Return && xdotool type --delay 40 'hello wren' && xdotool key Return");
    const bool said = world->wait_for(
        [](const std::vector<tools::ReceivedPacket>& packets) {
          for (const proto::client::PlayerText& text : received_of<proto::client::PlayerText>(packets))
            if (text.text == "hello wren") return true;
          return false;
        },
        10s);
    EXPECT_TRUE(said);
    testing::run_command("xdotool windowfocus --sync " + id + " && xdotool key Return && xdotool type --delay 40 'still typing'");
    ASSERT_EQ(run.wait(), 0) << run.err();

    const auto image = read_png(shot);
    ASSERT_TRUE(image);
    const float ui = hud_scale(w, h);
    const float f = std::max(std::round(14 * ui), 9.0f), line_h = std::round(1.3f * f);
    // The input line's orange frame along the bottom left.
    const auto input_top = static_cast<uint32_t>(h - 10 * ui - line_h - 12 * ui);
    EXPECT_GT(count_pixels(*image, {uint32_t(12 * ui), input_top, uint32_t(200 * ui), input_top + 2}, is_accent), 20u);
    // Above it, the line the world sent back: "<Tester> " in the name green.
    const Box chat_lines{uint32_t(18 * ui), input_top - uint32_t(3 * line_h), uint32_t(200 * ui), input_top};
    EXPECT_GT(count_pixels(*image, chat_lines, is_name_green), 10u);
  }
}

// The second player opens a trade: both sides show what they own, its sword and ring come
// offered (green rims), and Accept counts down or waits; at a small, a middle and a large window.
struct TradeWindow : WorldClientAtSize {};

TEST_P(TradeWindow, ATradeTheOtherPlayerOpensShowsBothOffers) {
  const fs::path shot = fs::path(QLM_BINARY_DIR) / ("trade_" + size() + ".png");
  testing::ClientRun run(QLM_CLIENT, with_shot_after(client_args(shot, size()), "10"));
  ASSERT_TRUE(world->wait_for(joined, 40s)) << run.err();
  std::this_thread::sleep_for(2s);
  world->open_trade();
  ASSERT_EQ(run.wait(), 0) << run.err();

  const auto image = read_png(shot);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, uint32_t(w()));
  const float ui = hud_scale(w(), h()), panel_x = std::round(float(w()) - 200 * ui);
  const float x = (panel_x - 440 * ui) / 2, y = (float(h()) - 290 * ui) / 2;
  const auto green = [](uint32_t rgb) {
    const int r = int(rgb >> 16), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
    return g > 170 && r > 60 && r < 120 && b > 120 && b < 190;
  };
  // The partner's first two inventory slots (row 2 of its column) have green rims.
  const Box partner_row{uint32_t(x + 230 * ui), uint32_t(y + 116 * ui), uint32_t(x + 330 * ui),
                        uint32_t(y + 158 * ui)};
  EXPECT_GT(count_pixels(*image, partner_row, green), 40u);
  // Its equipment row offers nothing.
  const Box partner_equipment{uint32_t(x + 230 * ui), uint32_t(y + 70 * ui), uint32_t(x + 414 * ui),
                              uint32_t(y + 112 * ui)};
  EXPECT_EQ(count_pixels(*image, partner_equipment, green), 0u);
}

INSTANTIATE_TEST_SUITE_P(Windows, TradeWindow,
                         ::testing::Values(std::pair{800, 600}, std::pair{1280, 800}, std::pair{1600, 1000}),
                         size_name);

}  // namespace
}  // namespace qlm

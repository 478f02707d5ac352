// The real client against the local world server and account service over loopback sockets:
// it signs in, enters the world, draws it every frame with the side panel beside it and walks by
// a --hold script.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "account_service/account_service.hpp"
#include "assets/image.hpp"
#include "support/client_run.hpp"
#include "world_server/world_server.hpp"

namespace qlm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

std::optional<assets::RgbaImage> read_png(const fs::path& path) {
  const std::string bytes = testing::read_file(path);
  auto image = assets::decode_image(path.filename().string(),
                                    std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  if (!image) return std::nullopt;
  return std::move(*image);
}

// The share of sampled pixels left of `right` that are grass green.
double grass_share(const assets::RgbaImage& image, uint32_t right) {
  size_t grass = 0, total = 0;
  for (uint32_t y = 0; y < image.height; y += 8) {
    for (uint32_t x = 0; x < std::min(right, image.width); x += 8) {
      const uint8_t* p = &image.pixels[(size_t{y} * image.width + x) * 4];
      grass += p[1] > 80 && p[1] > p[0] + 20 && p[1] > p[2] + 20;
      ++total;
    }
  }
  return total ? double(grass) / double(total) : 0;
}

struct Rgb {
  int r = 0, g = 0, b = 0;
};
Rgb pixel(const assets::RgbaImage& image, float x, float y) {
  const auto px = static_cast<uint32_t>(x), py = static_cast<uint32_t>(y);
  const uint8_t* p = &image.pixels[(size_t{py} * image.width + px) * 4];
  return {p[0], p[1], p[2]};
}

struct WorldClient : ::testing::Test {
  std::unique_ptr<tools::WorldServer> world;
  std::unique_ptr<account_service::AccountService> accounts;
  testpeer::TempFolder folder;

  void SetUp() override {
    auto started = tools::WorldServer::start(120s, testing::read_file(QLM_DEMO_GAME_PRIVATE_KEY_FILE));
    ASSERT_TRUE(started) << started.error().text;
    world = std::move(*started);
    auto service = account_service::AccountService::start({.world_port = world->port(), .lifetime = 120s, .sound_folder = {}});
    ASSERT_TRUE(service) << service.error().text;
    accounts = std::move(*service);
    std::ofstream(folder / "credentials.txt") << "email:tester@zarnhollow.test\npassword:lantern\n";
  }

  std::vector<std::string> client_args(const fs::path& shot, const std::string& size) {
    return {"--account",
            accounts->base_url(),
            "--credentials",
            (folder / "credentials.txt").string(),
            "--no-update",
            "--size",
            size,
            "--shot",
            shot.string(),
            "--shot-after",
            "6"};
  }
};

// The player's positions that the world server was told, in order.
std::vector<std::pair<float, float>> reported_positions(const std::vector<tools::ReceivedPacket>& packets) {
  std::vector<std::pair<float, float>> positions;
  for (const tools::ReceivedPacket& received : packets) {
    if (const auto* move = std::get_if<proto::client::Move>(&received.packet)) {
      if (move->x != -1 || move->y != -1) positions.emplace_back(move->x, move->y);
    }
  }
  return positions;
}

TEST_F(WorldClient, EntersTheWorldDrawsItAndWalksByScript) {
  const fs::path shot = fs::path(QLM_BINARY_DIR) / "world_frame.png";
  std::vector<std::string> args = client_args(shot, "1280x720");
  for (const char* step : {"w:800", "d:800", "-:5000"}) {
    args.push_back("--hold");
    args.push_back(step);
  }
  testing::ClientRun run(QLM_CLIENT, args);
  ASSERT_EQ(run.wait(), 0) << run.err();
  const std::string log = run.err();
  EXPECT_THAT(log, HasSubstr("saved " + shot.string()));
  EXPECT_EQ(world->greeted_email(), "tester@zarnhollow.test")
      << "the greeting carried the sign-in, encrypted";

  const auto positions = reported_positions(world->received());
  ASSERT_FALSE(positions.empty()) << log;
  float farthest = 0;
  for (const auto& [x, y] : positions) farthest = std::max(farthest, std::hypot(x - 8.5f, y - 8.5f));
  EXPECT_GT(farthest, 0.5f) << "the --hold steps walked the player away from where it entered";

  const auto image = read_png(shot);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, 1280u);
  // The grass ground fills much of the world area left of the side panel (the little map ends
  // in black beyond its edges).
  EXPECT_GT(grass_share(*image, 1000), 0.25);
}

TEST_F(WorldClient, ASmallWindowShowsTheWorldToo) {
  const fs::path shot = fs::path(QLM_BINARY_DIR) / "world_frame_small.png";
  testing::ClientRun run(QLM_CLIENT, client_args(shot, "640x400"));
  ASSERT_EQ(run.wait(), 0) << run.err();
  const auto image = read_png(shot);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 640u);
  EXPECT_GT(grass_share(*image, 450), 0.25);
}

// The side panel at the right edge, with the minimap, the bars and the cards, at two window sizes.
TEST_F(WorldClient, TheSidePanelMinimapAndBarsFrameTheWorld) {
  for (const auto& [w, h] : {std::pair{1280, 800}, std::pair{800, 600}}) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    const fs::path shot = fs::path(QLM_BINARY_DIR) / ("side_panel_" + size + ".png");
    testing::ClientRun run(QLM_CLIENT, client_args(shot, size));
    ASSERT_EQ(run.wait(), 0) << run.err();
    const auto image = read_png(shot);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, uint32_t(w));
    const float ui = std::clamp(std::min(h / 700.0f, w * 0.28f / 200), 0.45f, 4.0f);
    const float panel_x = std::round(w - 200 * ui);
    const auto at = [&](float x, float y) { return pixel(*image, panel_x + x * ui, y * ui); };
    SCOPED_TRACE(size);

    // The panel's dark violet background below the cards, and the world left of it.
    const Rgb background = at(100, 690);
    EXPECT_LT(background.r, 0x30);
    EXPECT_GT(background.b, background.g);
    EXPECT_GT(grass_share(*image, uint32_t(panel_x) - 10), 0.2);
    // The minimap: its dark ground where the little map ends, and the known grass beside the
    // player's marker.
    const Rgb beyond = at(20, 20);
    EXPECT_EQ(beyond.r, beyond.b);
    EXPECT_LT(beyond.r, 0x30);
    const Rgb map = at(128, 110);
    EXPECT_GT(map.g, map.r + 20) << "grass in the minimap";
    // The health bar is full and red, the mana bar full and blue.
    const Rgb health = at(80, 258 + 12);
    EXPECT_GT(health.r, 150);
    EXPECT_LT(health.g, 110);
    const Rgb mana = at(80, 280 + 12);
    EXPECT_GT(mana.b, 150);
    EXPECT_LT(mana.r, 120);
    // The Nexus button of the potion card is violet.
    const Rgb nexus = at(110, 560);
    EXPECT_GT(nexus.b, nexus.g);
  }
}

}  // namespace
}  // namespace qlm

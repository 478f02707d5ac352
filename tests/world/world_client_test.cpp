// The real client against the local world server and account service over loopback sockets:
// it signs in, enters the world, draws it every frame and walks by a --hold script.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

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

struct WorldClient : ::testing::Test {
  std::unique_ptr<tools::WorldServer> world;
  std::unique_ptr<account_service::AccountService> accounts;
  testpeer::TempFolder folder;

  void SetUp() override {
    auto started = tools::WorldServer::start(120s, testing::read_file(QLM_DEMO_GAME_PRIVATE_KEY_FILE));
    ASSERT_TRUE(started) << started.error().text;
    world = std::move(*started);
    auto service = account_service::AccountService::start(
        {.world_port = world->port(), .lifetime = 120s, .sound_folder = {}});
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

template <class Packet>
std::vector<Packet> received_of(const std::vector<tools::ReceivedPacket>& packets) {
  std::vector<Packet> found;
  for (const tools::ReceivedPacket& received : packets) {
    if (const auto* packet = std::get_if<Packet>(&received.packet)) found.push_back(*packet);
  }
  return found;
}

uint32_t rgb_at(const assets::RgbaImage& image, uint32_t x, uint32_t y) {
  const uint8_t* p = &image.pixels[(size_t{y} * image.width + x) * 4];
  return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

struct Box {
  uint32_t left = 0, top = 0, right = 0, bottom = 0;  // right and bottom excluded
};

template <class Test>
size_t count_pixels(const assets::RgbaImage& image, Box box, Test test) {
  size_t count = 0;
  for (uint32_t y = box.top; y < std::min(box.bottom, image.height); ++y)
    for (uint32_t x = box.left; x < std::min(box.right, image.width); ++x) count += test(rgb_at(image, x, y));
  return count;
}

// The x ranges of the full health bars (runs of their bright green, gaps over 10 pixels apart)
// and the row of their top, left to right.
struct HealthBars {
  std::vector<std::pair<uint32_t, uint32_t>> ranges;
  uint32_t top = 0;
};
HealthBars health_bars(const assets::RgbaImage& image) {
  std::vector<uint32_t> xs;
  HealthBars bars{{}, image.height};
  for (uint32_t y = 0; y < image.height; ++y)
    for (uint32_t x = 0; x < image.width; ++x)
      if (rgb_at(image, x, y) == 0x10FF00) xs.push_back(x), bars.top = std::min(bars.top, y);
  std::sort(xs.begin(), xs.end());
  for (uint32_t x : xs) {
    if (bars.ranges.empty() || x > bars.ranges.back().second + 10)
      bars.ranges.emplace_back(x, x);
    else
      bars.ranges.back().second = std::max(bars.ranges.back().second, x);
  }
  return bars;
}

TEST_F(WorldClient, FiresAtTheEnemyByScript) {
  world->hold_enemy_fire();
  const fs::path shot = fs::path(QLM_BINARY_DIR) / "world_fire_frame.png";
  std::vector<std::string> args = client_args(shot, "1280x720");
  for (const char* option : {"--aim", "auto", "--hold", "f:30000"}) args.push_back(option);
  testing::ClientRun run(QLM_CLIENT, args);
  ASSERT_EQ(run.wait(), 0) << run.err();
  const auto received = world->received();
  EXPECT_GE(received_of<proto::client::PlayerShoot>(received).size(), 5u) << run.err();
  const auto hits = received_of<proto::client::EnemyHit>(received);
  ASSERT_FALSE(hits.empty()) << "the wand's bolts reached the slime";
  for (const auto& hit : hits) EXPECT_EQ(hit.target_id, 2) << "the slime";

  const auto image = read_png(shot);
  ASSERT_TRUE(image);
  // The player stands left of the slime; under each a full health bar.
  const HealthBars bars = health_bars(*image);
  ASSERT_EQ(bars.ranges.size(), 2u);
  const uint32_t player_right = bars.ranges[0].second;
  const auto [slime_left, slime_right] = bars.ranges[1];
  const uint32_t bar = bars.top;
  ASSERT_GT(bar, 150u);

  // The damage numbers rise over the slime in red.
  const Box above_slime{slime_left - 20, bar - 150, slime_right + 20, bar - 30};
  EXPECT_GT(count_pixels(*image, above_slime, [](uint32_t c) { return c == 0xFF0000; }), 30u);
  // The wand's bolts fly between the two.
  const Box between{player_right, bar - 50, slime_left, bar + 5};
  EXPECT_GT(count_pixels(*image, between, [](uint32_t c) { return c == 0x40A0FF; }), 10u);
  // Sparks in the slime's own colours (its picture's body, highlight and outline in the sample
  // assets; the body is its blood colour too) fly back from where the bolts strike it.
  const std::set<uint32_t> slime_colours = {0x58D06A, 0x9CF2A8, 0x14101C};
  const Box struck_side{slime_left - 70, bar - 50, slime_left - 2, bar + 10};
  EXPECT_GT(count_pixels(*image, struck_side, [&](uint32_t c) { return slime_colours.contains(c); }), 20u);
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

}  // namespace
}  // namespace qlm

// The real client against the local world server and account service over loopback sockets:
// it signs in, enters the world, draws it every frame and walks by a --hold script.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

struct WorldClient : ::testing::Test {
  std::unique_ptr<tools::WorldServer> world;
  std::unique_ptr<account_service::AccountService> accounts;
  testpeer::TempFolder folder;

  void SetUp() override {
    auto started = tools::WorldServer::start(120s, testing::read_file(QLM_DEMO_GAME_PRIVATE_KEY_FILE));
    ASSERT_TRUE(started) << started.error().text;
    world = std::move(*started);
    auto service = account_service::AccountService::start({.world_port = world->port(), .lifetime = 120s});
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

// The sign-in typed as a player does: the pointer script clicks "Sign in" on the main menu (at
// 1000×720 the menu has scale 1), the keyboard types the email, Tab, the password and Enter, and
// the character list of the local account service shows.
TEST_F(WorldClient, SignsInThroughTheSignInScreen) {
  const fs::path shot = fs::path(QLM_BINARY_DIR) / "signed_in.png";
  testing::ClientRun run(QLM_CLIENT, {"--account", accounts->base_url(), "--no-update", "--size", "1000x720",
                                      "--mouse-script", "move@200:417,356;down@300:417,356;up@350:417,356",
                                      "--shot", shot.string(), "--shot-after", "12"});
  const std::string id = testing::run_command(
      "for i in $(seq 30); do id=$(xdotool search --onlyvisible --name '^Zarnhollow' 2>/dev/null | head -n "
      "1); "
      "[ -n \"$id\" ] && { echo \"$id\"; break; }; sleep 1; done");
  ASSERT_FALSE(id.empty()) << run.err();
  testing::run_command("sleep 3; xdotool windowfocus --sync " + id +
                       " && xdotool type --delay 40 'tester@zarnhollow.test' && xdotool key Tab &&"
                       " xdotool type --delay 40 lantern && xdotool key Return");
  ASSERT_EQ(run.wait(), 0) << run.err();
  const std::string log = run.err();
  EXPECT_THAT(log, HasSubstr("saved " + shot.string()));
  EXPECT_THAT(log, ::testing::Not(HasSubstr("lantern"))) << "no log line carries the password";

  bool listed = false;
  for (const testpeer::TestHttpRequest& request : accounts->requests())
    listed = listed || (request.target == "/char/list" &&
                        request.body == "guid=tester%40zarnhollow.test&password=lantern");
  EXPECT_TRUE(listed) << "the typed sign-in reached the account service";
  // Remember-me is on: the accepted sign-in is saved, its password protected.
  const std::string saved = testing::read_file(run / "appdata" / "Quillmoor-pc" / "login.txt");
  EXPECT_THAT(saved, ::testing::StartsWith("tester@zarnhollow.test\n"));
  EXPECT_THAT(saved, ::testing::Not(HasSubstr("lantern")));
  // Past the main menu and the sign-in form: neither's orange main button is on screen (the
  // character screen draws its own content once it is built).
  const auto image = read_png(shot);
  ASSERT_TRUE(image);
  size_t accent = 0;
  for (uint32_t y = 200; y < 600 && y < image->height; y += 2) {
    for (uint32_t x = 300; x < 700 && x < image->width; x += 2) {
      const uint8_t* p = &image->pixels[(size_t{y} * image->width + x) * 4];
      accent += p[0] > 220 && p[1] > 100 && p[1] < 150 && p[2] < 100;
    }
  }
  EXPECT_EQ(accent, 0u);
}

}  // namespace
}  // namespace qlm

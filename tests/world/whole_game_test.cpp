// The whole game in one run of the real program against the local peers over loopback sockets:
// sign in, pick a character, walk to the town's gate, change map, shoot an enemy until it dies
// and leaves loot, die to the field's warlord, read the memorial and go back to the character
// list. The peers' records say what the client asked and sent, in order; a frame of each screen
// is saved in the build folder (whole_game_*.png) and a few of its pixels are read.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>

#include "shell/window_close.hpp"
#include "world/window_grab.hpp"
#include "world/world_client_fixture.hpp"
#include "world_server/world_layout.hpp"
#include "world_server/world_maps.hpp"

namespace qlm {
namespace {

using namespace world_test;
namespace layout = tools::layout;
using ::testing::HasSubstr;

bool wait_until(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (ready()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return ready();
}

// Whether the player was reported within `reach` of a spot on a connection.
bool came_near(const std::vector<tools::ReceivedPacket>& packets, int connection, layout::Spot spot, float reach) {
  for (const tools::ReceivedPacket& received : packets)
    if (const auto* move = std::get_if<proto::client::Move>(&received.packet))
      if (received.connection == connection && std::hypot(move->x - spot.x, move->y - spot.y) < reach) return true;
  return false;
}

std::string positions_of(const std::vector<tools::ReceivedPacket>& packets) {
  std::string text = "reported positions:";
  for (const tools::ReceivedPacket& received : packets)
    if (const auto* move = std::get_if<proto::client::Move>(&received.packet))
      text += " " + std::to_string(received.connection) + ":" + std::to_string(move->x) + "," + std::to_string(move->y);
  return text + "\n";
}

// The connection on which the client greeted with `game_id`, if it has.
std::optional<int> greeting_connection(const std::vector<tools::ReceivedPacket>& packets, int32_t game_id) {
  for (const tools::ReceivedPacket& received : packets)
    if (const auto* hello = std::get_if<proto::client::Hello>(&received.packet))
      if (hello->game_id == game_id) return received.connection;
  return std::nullopt;
}

size_t count_posts(const std::vector<testpeer::TestHttpRequest>& requests, std::string_view path) {
  return static_cast<size_t>(std::count_if(requests.begin(), requests.end(), [&](const testpeer::TestHttpRequest& r) {
    return r.method == "POST" && r.target == path;
  }));
}

struct WholeGame : WorldClient {
  std::string window;
  std::vector<std::string> saved;

  void SetUp() override {
    WorldClient::SetUp();
    if (HasFatalFailure()) return;
    // The world tells the account service of the death, as the real services share their records.
    world->on_player_death([service = accounts.get()](const proto::server::PlayerDeath& death) {
      service->record_death(death.char_id, death.killed_by, "Lanternfall");
    });
  }

  // Saves what the window shows now as whole_game_{name}.png and gives it.
  std::optional<assets::RgbaImage> save_frame(const std::string& name) {
    std::optional<assets::RgbaImage> image = grab_window(window);
    if (!image) return image;
    const auto png = assets::encode_png(*image);
    if (!png) return std::nullopt;
    const fs::path path = fs::path(QLM_BINARY_DIR) / ("whole_game_" + name + ".png");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()),
                                               static_cast<std::streamsize>(png->size()));
    saved.push_back(path.string());
    return image;
  }

  void click(int x, int y) {
    testing::run_command("xdotool mousemove --window " + window + " " + std::to_string(x) + " " +
                         std::to_string(y) + " sleep 0.2 mousedown 1 sleep 0.15 mouseup 1");
  }
};

// The share of sampled pixels in a box that pass a test.
template <class Test>
double share_of(const assets::RgbaImage& image, Box box, Test test) {
  size_t hits = 0, total = 0;
  for (uint32_t y = box.top; y < std::min(box.bottom, image.height); y += 4)
    for (uint32_t x = box.left; x < std::min(box.right, image.width); x += 4) hits += test(rgb_at(image, x, y)), ++total;
  return total ? double(hits) / double(total) : 0;
}

bool dark_grass(uint32_t c) {
  const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
  return g > r + 10 && g > b + 10 && g < 150;
}

TEST_F(WholeGame, SignsInPlaysDiesAndReturnsToTheCharacterList) {
  // 1000×720: the menus have scale 1, so the character card and the memorial's Continue button
  // stand where these coordinates say.
  const std::string route = std::to_string(layout::kTownGate.x) + "," + std::to_string(layout::kTownGate.y) + ";7.5,16.5";
  testing::ClientRun run(QLM_CLIENT, {"--account", accounts->base_url(), "--credentials",
                                      (folder / "credentials.txt").string(), "--stay", "--no-update", "--size",
                                      "1000x720", "--aim", "auto", "--walk-to", route, "--hold", "f:25000"});
  window = testing::run_command(
      "for i in $(seq 60); do id=$(xdotool search --onlyvisible --name '^Zarnhollow' 2>/dev/null | head -n 1); "
      "[ -n \"$id\" ] && { echo \"$id\"; break; }; sleep 0.5; done");
  ASSERT_FALSE(window.empty()) << run.err();

  // Signed in from the credentials file, the character list shows; a click on the knight's card plays it.
  ASSERT_TRUE(wait_until([&] { return count_posts(accounts->requests(), "/char/list") >= 1; }, 30s)) << run.err();
  std::this_thread::sleep_for(2500ms);
  const auto characters = save_frame("1_characters");
  ASSERT_TRUE(characters);
  click(300, 313);

  // The town.
  ASSERT_TRUE(world->wait_for([](const auto& p) { return !received_of<proto::client::Load>(p).empty(); }, 30s))
      << run.err();
  std::this_thread::sleep_for(1500ms);
  const auto town = save_frame("2_town");
  ASSERT_TRUE(town);
  EXPECT_GT(grass_share(*town, 700), 0.25) << "the town's grass";

  // The route ends at the gate. Until the interaction key is merged, the test sends the player
  // through as the server does for a UsePortal of the gate.
  // LEAD: replace with the interaction key (--hold of its binding at the gate) and expect UsePortal {3}.
  ASSERT_TRUE(world->wait_for([](const auto& p) { return came_near(p, 0, layout::kTownGate, 0.35f); }, 40s))
      << positions_of(world->received()) << run.err();
  world->send_reconnect(tools::trip_to(layout::MapKind::Field, world->port()));

  // The field: greeted anew with the field's game id, the character loaded again.
  ASSERT_TRUE(world->wait_for(
      [](const auto& p) {
        const auto field = greeting_connection(p, layout::kFieldGameId);
        if (!field) return false;
        for (const tools::ReceivedPacket& r : p)
          if (r.connection == *field && std::holds_alternative<proto::client::Load>(r.packet)) return true;
        return false;
      },
      30s))
      << run.err();
  std::this_thread::sleep_for(1500ms);
  const auto field = save_frame("3_field");
  ASSERT_TRUE(field);
  EXPECT_GT(share_of(*field, {0, 0, 700, 720}, dark_grass), 0.25) << "the field's dark grass";

  // LEAD: chat here (--say once the chat box is merged): Rowan answers a "/tell Rowan" in the town.

  // Shot until it dies: the server takes 26 health a reported hit from the slime's 60.
  const int32_t slime = layout::kFieldEnemies[0].id;
  const auto slime_hits = [&](const std::vector<tools::ReceivedPacket>& p) {
    size_t hits = 0;
    bool killed = false;
    for (const auto& hit : received_of<proto::client::EnemyHit>(p))
      if (hit.target_id == slime) ++hits, killed = killed || hit.kill;
    return killed || hits >= 3;
  };
  ASSERT_TRUE(world->wait_for(slime_hits, 30s)) << run.err();
  std::this_thread::sleep_for(700ms);
  const auto loot = save_frame("4_loot");
  ASSERT_TRUE(loot);
  // LEAD: pick up the loot here (a drag from the bag's slot into the inventory, once the side
  // panel's clicks are merged) and expect the InvSwap from the bag (id 300) to the player.

  // The warlord wakes at the slime's death and hunts the player down.
  ASSERT_TRUE(wait_until([&] { return !world->deaths().empty(); }, 60s)) << run.err();
  const proto::server::PlayerDeath death = world->deaths().front();
  EXPECT_EQ(death.char_id, 1);

  // The memorial, with the fame the account service counts for the fallen knight.
  ASSERT_TRUE(wait_until([&] { return count_posts(accounts->requests(), "/char/fame") >= 1; }, 30s)) << run.err();
  std::this_thread::sleep_for(2500ms);
  const auto memorial = save_frame("5_memorial");
  ASSERT_TRUE(memorial);
  // "You died" in the error red at the panel's top left.
  EXPECT_GT(count_pixels(*memorial, {260, 40, 480, 100},
                         [](uint32_t c) { return (c >> 16 & 0xFF) > 180 && (c >> 8 & 0xFF) < 120 && (c & 0xFF) < 120; }),
            40u);
  click(500, 651);

  // Continue leads back to the character list, asked for anew: the knight is in the graveyard now.
  ASSERT_TRUE(wait_until([&] { return count_posts(accounts->requests(), "/char/list") >= 2; }, 30s)) << run.err();
  std::this_thread::sleep_for(2500ms);
  const auto back = save_frame("6_characters_again");
  ASSERT_TRUE(back);
  EXPECT_LT(count_pixels(*back, {260, 40, 480, 100},
                         [](uint32_t c) { return (c >> 16 & 0xFF) > 180 && (c >> 8 & 0xFF) < 120 && (c & 0xFF) < 120; }),
            10u)
      << "the memorial is gone";

  ask_window_to_close(window);
  ASSERT_EQ(run.wait(), 0) << run.err();
  const std::string log = run.err();

  // The account service was asked, in order: the list, the fallen knight's fame, the list again.
  std::vector<std::string> asked;
  for (const testpeer::TestHttpRequest& request : accounts->requests())
    if (request.method == "POST") asked.push_back(request.target);
  EXPECT_THAT(asked, ::testing::ElementsAre("/char/list", "/char/fame", "/char/list"));
  bool fame_of_the_knight = false;
  for (const testpeer::TestHttpRequest& request : accounts->requests())
    fame_of_the_knight = fame_of_the_knight || (request.target == "/char/fame" && request.body == "accountId=1&charId=1");
  EXPECT_TRUE(fame_of_the_knight);

  // The world server saw, in order: a greeting for the town and the knight's load; then, on the
  // next connection, a greeting for the field, the load, shots, hits on the slime, and hits on
  // the player from the warlord or the slimes.
  const auto packets = world->received();
  std::vector<std::string> seen;
  for (const tools::ReceivedPacket& received : packets) {
    const std::string name = std::visit([](const auto& p) { return std::string(p.kind_name); }, received.packet);
    if (name == "Hello" || name == "Load" || name == "PlayerShoot" || name == "EnemyHit" || name == "PlayerHit")
      if (seen.empty() || seen.back() != name) seen.push_back(name);
  }
  ASSERT_GE(seen.size(), 6u);
  EXPECT_THAT(std::vector(seen.begin(), seen.begin() + 4), ::testing::ElementsAre("Hello", "Load", "Hello", "Load"));
  EXPECT_THAT(seen, ::testing::Contains("EnemyHit"));
  EXPECT_THAT(seen, ::testing::Contains("PlayerHit"));
  const auto hellos = received_of<proto::client::Hello>(packets);
  ASSERT_EQ(hellos.size(), 2u);
  EXPECT_EQ(hellos[0].game_id, layout::kTownGameId);
  EXPECT_EQ(hellos[1].game_id, layout::kFieldGameId);
  for (const auto& load : received_of<proto::client::Load>(packets)) EXPECT_EQ(load.char_id, 1);
  EXPECT_THAT(death.killed_by, ::testing::AnyOf("Goblin Warlord", "Green Slime"));

  EXPECT_THAT(log, ::testing::Not(HasSubstr("lantern"))) << "no log line carries the password";
  for (const std::string& path : saved) std::printf("frame: %s\n", path.c_str());
}

}  // namespace
}  // namespace qlm

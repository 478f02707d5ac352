// The whole game in one run of the real program against the local peers over loopback sockets:
// sign in, pick a character, found a guild at the Guild Warden, whisper to Rowan, open the options
// and the market, walk to the town's gate and enter it, shoot both slimes until they die, take
// loot from a bag, drink a potion when the warlord's blades have hurt and see the health bar
// fill, and go home alive; once in a small window, once in a large one through the WebSocket
// relay. The peers' records say what the client asked and sent, in order; a frame of each screen
// is saved in the build folder (whole_game_*.png) and a few of its pixels are read.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <mutex>
#include <thread>

#include "account_service/world_link.hpp"
#include "shell/window_close.hpp"
#include "testpeer/test_relay_peer.hpp"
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

std::string positions_of(const std::vector<tools::ReceivedPacket>& packets) {
  std::string text = "reported positions:";
  for (const tools::ReceivedPacket& received : packets)
    if (const auto* move = std::get_if<proto::client::Move>(&received.packet))
      text += " " + std::to_string(received.connection) + "@" + std::to_string(move->time) + ":" +
              std::to_string(move->x) + "," + std::to_string(move->y);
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
  return static_cast<size_t>(std::count_if(
      requests.begin(), requests.end(),
      [&](const testpeer::TestHttpRequest& r) { return r.method == "POST" && r.target == path; }));
}

// Where the interface stands in a window of w × h pixels: the game's side panel and the menus'
// scale, as the client lays them out.
struct WindowLayout {
  uint32_t w = 0, h = 0;
  float ui = std::clamp(std::min(float(h) / 700, float(w) * 0.28f / 200), 0.45f, 4.0f);
  float panel_x = std::round(float(w) - 200 * ui);
  float menu = std::clamp(std::min(float(h) / 720, float(w) / 1000), 0.5f, 3.0f);

  std::string size() const { return std::to_string(w) + "x" + std::to_string(h); }
  // A design point of the side panel in window pixels.
  std::string panel_point(float x, float y) const {
    return std::to_string(std::lround(panel_x + x * ui)) + " " + std::to_string(std::lround(y * ui));
  }
  // The middle of the first card of the character list, which shows the account's three living
  // characters and the card for a new one, two to a row.
  std::string first_card() const {
    const float s = menu, grid_width = 2 * 390 * s - 10 * s, avail = std::max(float(h) - 248 * s, 88 * s);
    const float top = std::max(128 * s, 128 * s + (avail - 2 * 98 * s + 10 * s) / 2);
    return std::to_string(std::lround((float(w) - grid_width) / 2 + 190 * s)) + " " +
           std::to_string(std::lround(top + 44 * s));
  }
};

// The knight's walking speed in squares a millisecond (speed 50, on grass and stone).
constexpr double kSquaresPerMs = 0.004 + 50 / 75.0 * 0.0056;

struct WholeGame : WorldClient {
  std::string window;
  std::vector<std::string> saved;
  std::string frame_prefix = "whole_game_";
  // The account service's requests as the client made them (through a relay they bypass the
  // service's own record).
  std::function<std::vector<testpeer::TestHttpRequest>()> account_requests = [this] {
    return accounts->requests();
  };

  void SetUp() override {
    WorldClient::SetUp();
    if (HasFatalFailure()) return;
    // The world plays the knight the account service lists and tells the service of its death,
    // as the real services share their records.
    account_service::link_world(*world, *accounts, "Lanternfall");
  }

  // Saves what the window shows now as whole_game_{name}.png and gives it.
  std::optional<assets::RgbaImage> save_frame(const std::string& name) {
    std::optional<assets::RgbaImage> image = grab_window(window);
    if (!image) return image;
    const auto png = assets::encode_png(*image);
    if (!png) return std::nullopt;
    const fs::path path = fs::path(QLM_BINARY_DIR) / (frame_prefix + name + ".png");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    saved.push_back(path.string());
    return image;
  }

  // The pointer at a window point ("x y"), pressed and let go there or at a second point.
  void click(const std::string& at) {
    testing::run_command("xdotool mousemove --window " + window + " " + at +
                         " sleep 0.2 mousedown 1 sleep 0.15 mouseup 1");
  }
  void drag(const std::string& from, const std::string& to) {
    testing::run_command("xdotool mousemove --window " + window + " " + from + " sleep 0.2 mousedown 1 sleep 0.15 " +
                         "mousemove --window " + window + " " + to + " sleep 0.15 mousemove --window " + window +
                         " " + to + " sleep 0.15 mouseup 1");
  }
  void press(const std::string& key) {
    testing::run_command("xdotool windowfocus --sync " + window + " && xdotool key " + key);
  }
  // Presses a key that opens a window and saves the frame once the window's face covers the
  // middle of the world; a key that comes while the display moves the focus can be lost, so it
  // is pressed again. Then Escape closes the window, again until it is gone.
  std::optional<assets::RgbaImage> open_and_close(const std::string& key, const std::string& name, Box middle);
  // Walks the knight in the town to within `reach` of a spot by holding the movement keys, as a
  // player does, and looking where the server last heard it was.
  bool walk_to(layout::Spot spot, float reach);

  void play_whole_game(const std::string& account_base, const std::string& path_prefix, WindowLayout at);
};

// The player's last reported position on the first connection, if any.
std::optional<layout::Spot> last_position(const std::vector<tools::ReceivedPacket>& packets) {
  std::optional<layout::Spot> last;
  for (const tools::ReceivedPacket& received : packets)
    if (const auto* move = std::get_if<proto::client::Move>(&received.packet))
      if (received.connection == 0 && (move->x != -1 || move->y != -1)) last = layout::Spot{move->x, move->y};
  return last;
}

bool WholeGame::walk_to(layout::Spot spot, float reach) {
  for (int step = 0; step < 20; ++step) {
    std::this_thread::sleep_for(450ms);  // the client reports its position every tick
    // Until the knight first moves, the client reports no position: it stands where it arrived.
    const layout::Spot at = last_position(world->received()).value_or(layout::kTownArrival);
    const double dx = spot.x - at.x, dy = spot.y - at.y, distance = std::hypot(dx, dy);
    if (distance < reach) return true;
    // The camera's first angle turns the screen's keys onto the world's diagonals: S and D
    // together walk along x, S and A along y.
    std::string keys;
    if (std::abs(dx + dy) > 0.1 * distance) keys += dx + dy > 0 ? " s" : " w";
    if (std::abs(dx - dy) > 0.1 * distance) keys += dx - dy > 0 ? " d" : " a";
    // A key is seen held for whole frames, so a short press under load carries the knight further
    // than asked: near the spot each press asks for most of the way, so the walk closes in
    // rather than stepping across the spot and back.
    const double ms = std::min(distance / kSquaresPerMs * (distance < 1.5 ? 0.7 : 1.0), 1500.0);
    std::string down, up;
    for (size_t k = 1; k < keys.size(); k += 2) down += " keydown " + keys.substr(k, 1), up += " keyup " + keys.substr(k, 1);
    testing::run_command("xdotool windowfocus --sync " + window + " &&  xdotool" + down + " sleep " +
                         std::to_string(ms / 1000) + up);
  }
  return false;
}

// The dark violet faces of the windows over the world.
bool window_face(uint32_t c) {
  const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
  return b > g && r >= g && b < 0x70 && g < 0x50;
}

// The share of sampled pixels in a box that pass a test.
template <class Test>
double share_of(const assets::RgbaImage& image, Box box, Test test) {
  size_t hits = 0, total = 0;
  for (uint32_t y = box.top; y < std::min(box.bottom, image.height); y += 4)
    for (uint32_t x = box.left; x < std::min(box.right, image.width); x += 4)
      hits += test(rgb_at(image, x, y)), ++total;
  return total ? double(hits) / double(total) : 0;
}

std::optional<assets::RgbaImage> WholeGame::open_and_close(const std::string& key, const std::string& name,
                                                           Box middle) {
  const auto shows_window = [&](const std::optional<assets::RgbaImage>& image) {
    return image && share_of(*image, middle, window_face) > 0.3;
  };
  std::optional<assets::RgbaImage> opened;
  for (int attempt = 0; attempt < 3 && !shows_window(opened); ++attempt) {
    press(key);
    std::this_thread::sleep_for(1000ms);
    opened = save_frame(name);
  }
  if (!shows_window(opened)) return std::nullopt;
  std::optional<assets::RgbaImage> now = opened;
  for (int attempt = 0; attempt < 3 && shows_window(now); ++attempt) {
    press("Escape");
    std::this_thread::sleep_for(500ms);
    now = grab_window(window);
  }
  return opened;
}

bool dark_grass(uint32_t c) {
  const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
  return g > r + 10 && g > b + 10 && g < 150;
}

bool any_grass(uint32_t c) {
  const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
  return g > r + 10 && g > b + 10;
}

// How far the red fill of the side panel's health bar reaches, as a share of the bar: the
// rightmost column with a red pixel (the bar's texts are white and green).
double health_fill(const assets::RgbaImage& image, const WindowLayout& at) {
  const uint32_t left = uint32_t(at.panel_x + 13 * at.ui), width = uint32_t(174 * at.ui);
  const uint32_t top = uint32_t(259 * at.ui), bottom = uint32_t(273 * at.ui);
  uint32_t end = left;
  for (uint32_t y = top; y < std::min(bottom, image.height); ++y)
    for (uint32_t x = left; x < std::min(left + width, image.width); ++x) {
      const uint32_t c = rgb_at(image, x, y);
      const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
      if (r > 120 && r > g + 50 && r > b + 50) end = std::max(end, x + 1);
    }
  return double(end - left) / double(width);
}

constexpr const char* kWhisper = "/tell Rowan Where is the gate?";

void WholeGame::play_whole_game(const std::string& account_base, const std::string& path_prefix, WindowLayout at) {
  const auto posts = [&](std::string_view path) {
    return count_posts(account_requests(), path_prefix + std::string(path));
  };
  const Box world_area{0, 0, uint32_t(at.panel_x), at.h};
  const Box middle{uint32_t(at.panel_x * 0.3f), uint32_t(at.h * 0.35f), uint32_t(at.panel_x * 0.7f),
                   uint32_t(at.h * 0.65f)};

  // On arrival in the town the whisper to Rowan goes out (--say), and the Guild Warden's panel
  // opens (--npc), takes a guild's name (--type) and founds it. The route (--walk-to) waits in the
  // town for the change of world that the lines of --say wait for: the knight walks the town by
  // the movement keys, to Broker Tamsin's market and to the gate, and the interaction key does
  // the rest. In the field the route leads to the first slime's home, where the slime circles
  // the knight and drops its bag, and the key schedule shoots from there for eight seconds: the
  // slimes die in one or two, and the fire ends before the waking warlord comes within the
  // sword's reach, so that his blades find the knight rather than the knight's find him.
  const layout::Spot broker = layout::kTownsfolk[7].spot;
  // Any spot within 0.55 of this one is inside her reach of one square.
  const layout::Spot beside{broker.x, broker.y - 0.4f};
  const layout::Spot slime_home = layout::kFieldEnemies[0].spot;
  std::vector<std::string> args = {"--account",   account_base,
                                   "--credentials", (folder / "credentials.txt").string(),
                                   "--stay",      "--no-update",
                                   "--size",      at.size(),
                                   "--aim",       "auto",
                                   "--say",       kWhisper,
                                   "--npc",       "GuildRegister",
                                   "--type",      "Hollow Wardens",
                                   "--walk-to",   std::to_string(slime_home.x) + "," + std::to_string(slime_home.y),
                                   "--hold",      "f:8000"};
  testing::ClientRun run(QLM_CLIENT, args);
  window = testing::find_client_window();
  ASSERT_FALSE(window.empty()) << run.err();

  // Signed in from the credentials file, the character list shows; a click on the knight's card plays it.
  ASSERT_TRUE(wait_until([&] { return posts("/char/list") >= 1; }, 30s)) << run.err();
  std::this_thread::sleep_for(2500ms);
  const auto characters = save_frame("1_characters");
  ASSERT_TRUE(characters);
  ASSERT_EQ(characters->width, at.w);
  click(at.first_card());

  // The town: the server hears the whisper and the new guild; Rowan's answer and the founding
  // show in the chat box, and the side panel offers the Warden's service at the knight's side.
  ASSERT_TRUE(
      world->wait_for([](const auto& p) { return !received_of<proto::client::Load>(p).empty(); }, 30s))
      << run.err();
  EXPECT_TRUE(world->wait_for(
      [](const auto& p) {
        bool whispered = false, founded = false;
        for (const auto& text : received_of<proto::client::PlayerText>(p)) whispered = whispered || text.text == kWhisper;
        for (const auto& guild : received_of<proto::client::CreateGuild>(p))
          founded = founded || guild.guild_name == "Hollow Wardens";
        return whispered && founded;
      },
      10s))
      << run.err();
  std::this_thread::sleep_for(1500ms);
  const auto town = save_frame("2_town_guild");
  ASSERT_TRUE(town);
  EXPECT_GT(share_of(*town, world_area, any_grass), 0.25) << "the town's grass";

  // The options window opens by its key.
  EXPECT_TRUE(open_and_close("o", "3_options", middle)) << "the options window";

  // Beside Broker Tamsin the interaction key opens her market.
  ASSERT_TRUE(walk_to(beside, 0.55f)) << positions_of(world->received());
  ASSERT_TRUE(open_and_close("0", "4_market", middle)) << "the market window" << positions_of(world->received());

  // At the gate the interaction key asks to enter it, and the server sends the knight through.
  ASSERT_TRUE(walk_to(layout::kTownGate, 0.5f)) << positions_of(world->received());
  const auto asked_for_portal = [](const auto& p) { return !received_of<proto::client::UsePortal>(p).empty(); };
  for (int attempt = 0; attempt < 3 && !world->wait_for(asked_for_portal, attempt ? 1500ms : 0ms); ++attempt)
    press("0");
  ASSERT_TRUE(world->wait_for(asked_for_portal, 5s)) << positions_of(world->received()) << run.err();
  EXPECT_EQ(received_of<proto::client::UsePortal>(world->received())[0].object_id, layout::kTownGateId);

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
  const auto field = save_frame("5_field");
  ASSERT_TRUE(field);
  EXPECT_GT(share_of(*field, world_area, dark_grass), 0.25) << "the field's dark grass";

  // Both slimes are shot until they die: the server takes 26 health a reported hit from a slime's
  // 60. The knight stands at the first one's home, and the second circles within its reach.
  const auto slime_dead = [](const std::vector<tools::ReceivedPacket>& p, int32_t slime) {
    size_t hits = 0;
    bool killed = false;
    for (const auto& hit : received_of<proto::client::EnemyHit>(p))
      if (hit.target_id == slime) ++hits, killed = killed || hit.kill;
    return killed || hits >= 3;
  };
  const auto slimes_dead = [&](const std::vector<tools::ReceivedPacket>& p) {
    return slime_dead(p, layout::kFieldEnemies[0].id) && slime_dead(p, layout::kFieldEnemies[1].id);
  };
  ASSERT_TRUE(world->wait_for(slimes_dead, 40s)) << positions_of(world->received()) << run.err();
  std::this_thread::sleep_for(400ms);
  const auto loot = save_frame("6_loot");
  ASSERT_TRUE(loot);

  // The first slime's bag lies at the knight's feet: the wand of its first slot is dragged into the
  // first empty inventory slot, and the server hands it over.
  drag(at.panel_point(34, 632), at.panel_point(166, 401));
  EXPECT_TRUE(world->wait_for(
      [](const auto& p) { return !received_of<proto::client::InvSwap>(p).empty(); }, 5s))
      << run.err();
  std::this_thread::sleep_for(500ms);
  const auto taken = save_frame("7_loot_taken");
  ASSERT_TRUE(taken);

  // The deaths woke the warlord, who says so and walks up slowly; his blades hurt the knight.
  const auto warlord_hits = [](const std::vector<tools::ReceivedPacket>& p) {
    size_t hits = 0;
    for (const auto& hit : received_of<proto::client::PlayerHit>(p)) hits += hit.owner_id == layout::kWarlordId;
    return hits;
  };
  // What became of the warlord's volleys, and how often the knight hit him, should he not hurt.
  const auto warlord_fight = [](const std::vector<tools::ReceivedPacket>& p) {
    size_t elsewhere = 0, struck = 0;
    for (const auto& hit : received_of<proto::client::OtherHit>(p)) elsewhere += hit.owner_id == layout::kWarlordId;
    for (const auto& hit : received_of<proto::client::SquareHit>(p)) elsewhere += hit.owner_id == layout::kWarlordId;
    for (const auto& hit : received_of<proto::client::EnemyHit>(p)) struck += hit.target_id == layout::kWarlordId;
    return "the warlord's blades that hit something else: " + std::to_string(elsewhere) +
           "; the knight's hits on him: " + std::to_string(struck) + "\n";
  };
  ASSERT_TRUE(world->wait_for([&](const auto& p) { return warlord_hits(p) >= 5; }, 40s))
      << warlord_fight(world->received()) << positions_of(world->received()) << run.err();
  const auto hurt = save_frame("8_hurt");
  ASSERT_TRUE(hurt);
  // The health potion key drinks from the quick slot, and the health bar fills.
  const auto drank = [](const std::vector<tools::ReceivedPacket>& p) {
    for (const auto& use : received_of<proto::client::UseItem>(p))
      if (use.slot.slot_id == 254) return true;
    return false;
  };
  for (int attempt = 0; attempt < 3 && !world->wait_for(drank, attempt ? 1000ms : 0ms); ++attempt) press("f");
  ASSERT_TRUE(world->wait_for(drank, 3s)) << run.err();
  std::this_thread::sleep_for(600ms);
  const auto healed = save_frame("9_healed");
  ASSERT_TRUE(healed);
  EXPECT_GT(health_fill(*healed, at), health_fill(*hurt, at) + 0.03)
      << "the potion heals what the blades took, more than a second of rest";

  // Away from the warlord: the Nexus key takes the knight home alive.
  const auto town_greetings = [](const std::vector<tools::ReceivedPacket>& p) {
    size_t town = 0;
    for (const auto& hello : received_of<proto::client::Hello>(p)) town += hello.game_id == layout::kTownGameId;
    return town;
  };
  const auto home_again = [&](const std::vector<tools::ReceivedPacket>& p) { return town_greetings(p) >= 2; };
  for (int attempt = 0; attempt < 3 && !world->wait_for(home_again, attempt ? 2000ms : 0ms); ++attempt) press("r");
  // Home when the character has been loaded again on the town's new connection.
  ASSERT_TRUE(world->wait_for(
      [&](const std::vector<tools::ReceivedPacket>& p) {
        if (!home_again(p)) return false;
        const int last = p.back().connection;
        return std::any_of(p.begin(), p.end(), [&](const tools::ReceivedPacket& r) {
          return r.connection == last && std::holds_alternative<proto::client::Load>(r.packet);
        });
      },
      30s))
      << run.err();
  std::this_thread::sleep_for(2500ms);
  const auto home = save_frame("10_home");
  ASSERT_TRUE(home);
  EXPECT_GT(share_of(*home, world_area, any_grass), 0.25) << "the town's grass";
  EXPECT_TRUE(world->deaths().empty()) << "the knight survived";

  ask_window_to_close(window);
  ASSERT_EQ(run.wait(), 0) << run.err();
  const std::string log = run.err();

  // The account service was asked for the list once: no one died.
  std::vector<std::string> asked;
  for (const testpeer::TestHttpRequest& request : account_requests())
    if (request.method == "POST") asked.push_back(request.target.substr(path_prefix.size()));
  EXPECT_THAT(asked, ::testing::ElementsAre("/char/list"));

  // The world server saw, in order: a greeting for the town, the knight's load, the whisper and
  // the wish to use the gate; then, on the next connection, a greeting for the field, the load,
  // hits on the slimes, the wand taken from a bag, hits on the player, the potion and the way
  // home; then the town again.
  const auto packets = world->received();
  std::vector<std::string> seen;
  for (const tools::ReceivedPacket& received : packets) {
    const std::string name =
        std::visit([](const auto& p) { return std::string(p.kind_name); }, received.packet);
    if (name == "Hello" || name == "Load" || name == "PlayerText" || name == "UsePortal" || name == "InvSwap" ||
        name == "UseItem" || name == "Escape")
      if (seen.empty() || seen.back() != name) seen.push_back(name);
  }
  EXPECT_THAT(seen, ::testing::ElementsAre("Hello", "Load", "PlayerText", "UsePortal", "Hello", "Load", "InvSwap",
                                           "UseItem", "Escape", "Hello", "Load"));
  const auto hellos = received_of<proto::client::Hello>(packets);
  ASSERT_EQ(hellos.size(), 3u);
  EXPECT_EQ(hellos[0].game_id, layout::kTownGameId);
  EXPECT_EQ(hellos[1].game_id, layout::kFieldGameId);
  EXPECT_EQ(hellos[2].game_id, layout::kTownGameId);
  for (const auto& load : received_of<proto::client::Load>(packets)) EXPECT_EQ(load.char_id, 1);
  const auto swaps = received_of<proto::client::InvSwap>(packets);
  ASSERT_EQ(swaps.size(), 1u);
  EXPECT_GE(swaps[0].from.object_id, layout::kFirstDropId) << "a bag a slime left";
  EXPECT_EQ(swaps[0].from.slot_id, 0);
  EXPECT_EQ(swaps[0].from.item_type, layout::item::kEmberWand);
  EXPECT_EQ(swaps[0].to, (proto::SlotRef{layout::kPlayerId, 7, -1}));

  EXPECT_THAT(log, ::testing::Not(HasSubstr("lantern"))) << "no log line carries the password";
  for (const std::string& path : saved) std::printf("frame: %s\n", path.c_str());
}

TEST_F(WholeGame, SignsInWinsTheSlimeFightAndGoesHomeAlive) {
  play_whole_game(accounts->base_url(), "", {800, 600});
}

// The same game with the account service behind a WebSocket relay on one port, as the released
// game has it: the base address ends in "/api", so the game travels as WebSocket messages to
// "/ws/127.0.0.1:{world port}", through the relay, to the world server; every map its own.
TEST_F(WholeGame, PlaysThroughTheWebSocketRelay) {
  std::mutex mutex;
  std::vector<testpeer::TestHttpRequest> relayed;
  auto relay = testpeer::TestRelayPeer::start({.tls = std::nullopt,
                                               .lifetime = 120s,
                                               .forward = true,
                                               .plain_http = [&](const testpeer::TestHttpRequest& request) {
                                                 {
                                                   std::lock_guard lock(mutex);
                                                   relayed.push_back(request);
                                                 }
                                                 return accounts->respond(request);
                                               }});
  ASSERT_TRUE(relay) << relay.error().text;
  account_requests = [&] {
    std::lock_guard lock(mutex);
    return relayed;
  };
  frame_prefix = "whole_game_relay_";
  play_whole_game("http://127.0.0.1:" + std::to_string((*relay)->port()) + "/api", "/api", {1280, 800});
  if (HasFatalFailure()) return;
  const std::string world_target = "/ws/127.0.0.1:" + std::to_string(world->port());
  EXPECT_THAT((*relay)->targets(), ::testing::ElementsAre(world_target, world_target, world_target))
      << "the town, the field, the town";
  EXPECT_TRUE(accounts->requests().empty()) << "everything went through the relay";
}


// A death as the player meets it: the knight walks from the field's arrival into the lava and
// burns; the client shows the memorial, and what it was told is what the knight did.
TEST_F(WholeGame, ADeathInTheLavaShowsTheMemorialOfThatLife) {
  const WindowLayout at{800, 600};
  std::vector<std::string> args = {"--account",  accounts->base_url(),
                                   "--credentials", (folder / "credentials.txt").string(),
                                   "--stay",     "--no-update",
                                   "--size",     at.size(),
                                   "--say",      "Off to the lava",
                                   "--walk-to",  "4.5,16;15,16;20,8"};
  testing::ClientRun run(QLM_CLIENT, args);
  window = testing::find_client_window();
  ASSERT_FALSE(window.empty()) << run.err();
  const auto posts = [&](std::string_view path) { return count_posts(accounts->requests(), path); };
  ASSERT_TRUE(wait_until([&] { return posts("/char/list") >= 1; }, 30s)) << run.err();
  std::this_thread::sleep_for(2500ms);
  click(at.first_card());
  ASSERT_TRUE(world->wait_for([](const auto& p) { return !received_of<proto::client::PlayerText>(p).empty(); }, 30s))
      << run.err();
  // The server sends the knight to the field, where the route begins.
  world->send_reconnect(tools::trip_to(layout::MapKind::Field, world->port()));
  ASSERT_TRUE(wait_until([&] { return !world->deaths().empty(); }, 60s)) << positions_of(world->received()) << run.err();
  ASSERT_TRUE(wait_until([&] { return posts("/char/fame") >= 1; }, 20s)) << run.err();
  std::this_thread::sleep_for(2500ms);
  ASSERT_TRUE(save_frame("death_memorial"));

  const tools::DeathRecord record = world->deaths()[0];
  EXPECT_EQ(record.char_id, 1);
  EXPECT_GE(record.tiles, 25) << "the squares of the way to the lava";
  EXPECT_EQ(record.minutes_active, 0);
  EXPECT_EQ(record.base_fame, 40) << "the knight's own, with no kills";
  testpeer::TestHttpRequest fame;
  fame.method = "POST";
  fame.target = "/char/fame";
  fame.body = "accountId=" + std::to_string(record.account_id) + "&charId=1";
  const std::string reply = accounts->respond(fame).body;
  EXPECT_THAT(reply, HasSubstr("<TotalFame>40</TotalFame>"));
  EXPECT_THAT(reply, HasSubstr("<TilesUncovered>" + std::to_string(record.tiles) + "</TilesUncovered>"));
  ask_window_to_close(window);
  EXPECT_EQ(run.wait(), 0) << run.err();
  for (const std::string& path : saved) std::printf("frame: %s\n", path.c_str());
}

}  // namespace
}  // namespace qlm

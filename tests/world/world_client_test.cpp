// The real client against the local world server and account service over loopback sockets:
// it signs in, enters the world, draws it every frame with the side panel beside it and walks by
// a --hold script; its sounds come from the account service and are heard through SDL's disk
// audio driver.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "world/world_client_fixture.hpp"

namespace qlm {
namespace {

using namespace world_test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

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

// The environment that sends the client's sound to a file, with its sound log lines.
std::vector<std::string> disk_audio_environment(const fs::path& file) {
  return {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + file.string(),
          "QLM_LOG=info,quillmoor::audio=debug"};
}

// What the output writes: 44.1 kHz, 16-bit stereo.
constexpr size_t kAudioBytesPerSecond = 44'100 * 2 * 2;

// Whether the written audio holds a sample that is not silent in [from, to) seconds.
bool sounds_between(const std::string& audio, double from, double to) {
  const auto begin = std::min(audio.size(), static_cast<size_t>(from * kAudioBytesPerSecond));
  const auto end = std::min(audio.size(), static_cast<size_t>(to * kAudioBytesPerSecond));
  return std::any_of(audio.begin() + static_cast<ptrdiff_t>(begin),
                     audio.begin() + static_cast<ptrdiff_t>(end), [](char byte) { return byte != 0; });
}

size_t gets_of(const std::vector<testpeer::TestHttpRequest>& requests, const std::string& path) {
  return static_cast<size_t>(std::count_if(
      requests.begin(), requests.end(),
      [&](const testpeer::TestHttpRequest& r) { return r.method == "GET" && r.target == path; }));
}

TEST_F(WorldClient, AClickOnAMenuButtonFetchesTheClickSoundOnceAndPlaysIt) {
  const fs::path audio = folder / "menu.raw";
  // "Sign in" on the main menu, "Back" on the sign-in screen, "Sign in" again. The first click's
  // sound is skipped when its download and the frames meanwhile take over 600 ms (they can under
  // the sanitizers); the later ones come when the file is in memory and play at once.
  testing::ClientRun run(
      QLM_CLIENT,
      {"--account", accounts->base_url(), "--no-update", "--size", "1280x720", "--mouse-script",
       "down@300:557,356;up@400:557,356;down@2500:70,34;up@2600:70,34;"
       "down@4700:557,356;up@4800:557,356",
       "--shot", (folder / "menu.png").string(), "--shot-after", "11"},
      "", {}, disk_audio_environment(audio));
  ASSERT_EQ(run.wait(), 0) << run.err();
  const std::string log = run.err();
  EXPECT_THAT(log, ::testing::Not(HasSubstr("no sound:"))) << log;
  EXPECT_EQ(gets_of(accounts->requests(), "/sfx/button_click.mp3"), 1u) << "downloaded once and kept";
  EXPECT_GE(testing::count_of(log, "sound: sfx/button_click"), 1u) << log;
  const std::string written = testing::read_file(audio);
  ASSERT_FALSE(written.empty()) << "the output was opened on the disk driver";
  EXPECT_TRUE(sounds_between(written, 0, 1e9)) << "the click was heard";
}

TEST_F(WorldClient, TheMusicOfTheMapLoopsPastItsLength) {
  const fs::path audio = folder / "music.raw";
  std::vector<std::string> args = client_args(folder / "world.png", "640x400");
  args.back() = "30";  // --shot-after: the track (8 s) comes round twice after the world opens
  for (const char* option : {"--hold", "-:30000"}) args.push_back(option);
  testing::ClientRun run(QLM_CLIENT, args, "", {}, disk_audio_environment(audio));
  ASSERT_EQ(run.wait(), 0) << run.err();
  const std::string log = run.err();
  EXPECT_EQ(gets_of(accounts->requests(), "/music/nexus.mp3"), 1u);
  EXPECT_EQ(testing::count_of(log, "music: nexus"), 1u) << "started once, never restarted: " << log;

  const std::string written = testing::read_file(audio);
  const auto first = std::find_if(written.begin(), written.end(), [](char byte) { return byte != 0; });
  ASSERT_NE(first, written.end()) << "the music was heard";
  const double start = static_cast<double>(first - written.begin()) / kAudioBytesPerSecond;
  const double loop_s = 8;
  ASSERT_GE(static_cast<double>(written.size()) / kAudioBytesPerSecond, start + 2 * loop_s + 1)
      << "the run outlasted two rounds of the track";
  for (const double round : {1.0, 2.0}) {
    SCOPED_TRACE(round);
    EXPECT_TRUE(sounds_between(written, start + round * loop_s + 0.5, start + round * loop_s + 1.5))
        << "the track goes on from its beginning after its end";
  }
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

// The x ranges of the full health bars in the row of the topmost one (runs of their bright
// green, gaps over 10 pixels apart) and the row of their top, left to right. Bars lower down
// (the second player's, below the arrival) are left out.
struct HealthBars {
  std::vector<std::pair<uint32_t, uint32_t>> ranges;
  uint32_t top = 0;
};
HealthBars health_bars(const assets::RgbaImage& image) {
  std::vector<std::pair<uint32_t, uint32_t>> points;
  HealthBars bars{{}, image.height};
  for (uint32_t y = 0; y < image.height; ++y)
    for (uint32_t x = 0; x < image.width; ++x)
      if (rgb_at(image, x, y) == 0x10FF00) points.emplace_back(x, y), bars.top = std::min(bars.top, y);
  std::vector<uint32_t> xs;
  for (const auto& [x, y] : points)
    if (y < bars.top + 8) xs.push_back(x);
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

// The sign-in typed as a player does: the pointer script clicks "Sign in" on the main menu (at
// 1000×720 the menu has scale 1), the keyboard types the email, Tab, the password and Enter, and
// the character list of the local account service shows.
TEST_F(WorldClient, SignsInThroughTheSignInScreen) {
  const fs::path shot = fs::path(QLM_BINARY_DIR) / "signed_in.png";
  testing::ClientRun run(QLM_CLIENT, {"--account", accounts->base_url(), "--no-update", "--size", "1000x720",
                                      "--mouse-script", "move@200:417,356;down@300:417,356;up@350:417,356",
                                      "--shot", shot.string(), "--shot-after", "12"});
  const std::string id = testing::find_client_window();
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
  // Past the main menu and the sign-in form: neither's solid orange main button is on screen (the
  // character cards have only orange rims and fame numbers).
  const auto image = read_png(shot);
  ASSERT_TRUE(image);
  size_t accent = 0;
  for (uint32_t y = 200; y < 600 && y < image->height; y += 2) {
    for (uint32_t x = 300; x < 700 && x < image->width; x += 2) {
      const uint8_t* p = &image->pixels[(size_t{y} * image->width + x) * 4];
      accent += p[0] > 220 && p[1] > 100 && p[1] < 150 && p[2] < 100;
    }
  }
  EXPECT_LT(accent, 400u) << "a Play or Sign in button covers about 4000 of these samples";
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

// Signed in from a credentials file with --stay, the character screen's top bar leads to the
// legends and to the server list: a scripted click on each button (at 1000×720 the menu has
// scale 1) and a frame of what it shows, read from the local account service's lists.
TEST_F(WorldClient, TheTopBarOpensTheLegendsAndTheServerList) {
  // What each screen has where the character screen has none, counted in a rectangle: the legends'
  // orange tab of the week, and the green load text of the first server.
  const struct {
    const char* name;
    int x;
    uint32_t left, top, right, bottom;
    bool (*marks)(const uint8_t* rgba);
  } screens[] = {
      {"legends", 483, 240, 76, 340, 92,
       [](const uint8_t* p) { return p[0] > 200 && p[1] > 80 && p[1] < 160 && p[2] < 110; }},
      {"servers", 595, 700, 100, 800, 128, [](const uint8_t* p) { return p[1] > 150 && p[0] < 150 && p[2] < 190; }},
  };
  for (const auto& screen : screens) {
    const fs::path shot = fs::path(QLM_BINARY_DIR) / (std::string("signed_in_") + screen.name + ".png");
    const std::string at = std::to_string(screen.x) + ",33";
    testing::ClientRun run(QLM_CLIENT, {"--account", accounts->base_url(), "--credentials",
                                        (folder / "credentials.txt").string(), "--stay", "--no-update", "--size",
                                        "1000x720", "--mouse-script",
                                        "move@7000:" + at + ";down@7100:" + at + ";up@7150:" + at, "--shot",
                                        shot.string(), "--shot-after", "12"});
    ASSERT_EQ(run.wait(), 0) << run.err();
    EXPECT_THAT(run.err(), HasSubstr("saved " + shot.string()));
    const auto image = read_png(shot);
    ASSERT_TRUE(image) << screen.name;
    ASSERT_EQ(image->width, 1000u);
    size_t marked = 0;
    for (uint32_t y = screen.top; y < screen.bottom; ++y) {
      for (uint32_t x = screen.left; x < screen.right; ++x) {
        marked += screen.marks(&image->pixels[(size_t{y} * image->width + x) * 4]);
      }
    }
    EXPECT_GT(marked, 30u) << screen.name;
  }
  bool fame_list = false;
  for (const testpeer::TestHttpRequest& request : accounts->requests())
    fame_list = fame_list || request.target.starts_with("/fame/list");
  EXPECT_TRUE(fame_list) << "the legends asked the account service for the fame list";
}

}  // namespace
}  // namespace qlm

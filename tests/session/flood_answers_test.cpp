// A hostile server sends 10,000 players, each with a size and two dyes of its own, in 20 Updates
// while it ticks and pings: the client, run frame after frame by its frame driver over real
// loopback sockets, answers every Tick with a Move and every Ping with a Pong in time; so it does
// behind 100,000 new players, which the frames take far longer to apply. The longest frame, as the test's own
// clock of frame starts sees it, is reported, not asserted: timing figures belong to the benchmarks.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "base/log.hpp"
#include "client/app.hpp"
#include "render/gpu_null.hpp"
#include "shell/handler.hpp"
#include "testpeer/flood_peer.hpp"
#include "view/world_objects_scene.hpp"

namespace qlm::app {
namespace {

using namespace std::chrono_literals;

// How late an answer may come: the server gives up on a client far sooner than this. The thread
// sanitizer's build applies the flood many times slower, so its reader waits behind the pending
// work far longer; that run looks for the sanitizer's reports, and its deadline only catches an
// answer that never comes.
#ifdef QLM_THREAD_SANITIZER
constexpr auto kAnswerDeadline = 20s;
#else
constexpr auto kAnswerDeadline = 3s;
#endif

// The whole client over the null device, entering the world of a flood peer of its own.
struct FloodedApp {
  std::unique_ptr<testpeer::FloodPeer> peer;
  App app;
  render::gpu::NullDevice* null_device = nullptr;

  // What went wrong, or nothing.
  std::string start(const testpeer::FloodPlan& plan, std::chrono::milliseconds lifetime) {
    base::init_logging({"warn", "never", nullptr});
    auto started = testpeer::FloodPeer::start(plan, lifetime);
    if (!started) return started.error().text;
    peer = std::move(*started);
    app.start = Clock::now();
    app.graphics = testing::null_device_graphics(1280, 800);
    if (!app.graphics) return "no graphics over the null device";
    null_device = &static_cast<render::gpu::NullDevice&>(*app.graphics->renderer.device);
    null_device->keep_texture_bytes = false;
    proto::client::Hello hello;
    hello.build_version = "1.0.0";
    hello.game_id = -2;
    app.set_session(Game::create({"127.0.0.1", std::nullopt, peer->port()}, hello,
                                 world::CharacterChoice{world::CharacterChoice::Load{1}},
                                 app.open_game_link));
    return "";
  }
  void frame() {
    drive_frame(app);
    // A real device drops each frame's commands once carried out; the null device would keep
    // every frame's and every picture's bytes.
    null_device->submissions.clear();
    null_device->texture_writes.clear();
  }
  bool running() const { return app.session && !app.session->ended; }
};

// Every Tick and Ping sent from `from` until `until` was answered within `deadline`; returns how
// many of each there were.
std::pair<int, int> expect_answered(const testpeer::FloodPeer& peer, Clock::time_point until,
                                    Clock::duration deadline, Clock::time_point from = {}) {
  int ticks = 0, pings = 0;
  for (const testpeer::AnswerDelay& answer : peer.answers()) {
    if (answer.sent < from || answer.sent >= until) continue;
    (answer.ping ? pings : ticks) += 1;
    EXPECT_GE(answer.delay.count(), 0)
        << (answer.ping ? "Ping " : "Tick ") << answer.serial << " never answered";
    EXPECT_LE(answer.delay, deadline)
        << (answer.ping ? "Ping " : "Tick ") << answer.serial << " answered late";
  }
  return {ticks, pings};
}

TEST(FloodedClient, AnswersEveryTickAndPingInTimeWhileTenThousandLooksArrive) {
  testpeer::FloodPlan plan;
  plan.updates = 20;
  plan.players_per_update = 500;
  FloodedApp flooded;
  ASSERT_EQ(flooded.start(plan, 100s), "");
  testpeer::FloodPeer& peer = *flooded.peer;
  App& app = flooded.app;

  // Frames until the flood is in and every look has been drawn, then two seconds more; then as
  // long again as an answer may take, so that every Tick and Ping sent until then can be judged.
  const auto begun = Clock::now();
  Clock::time_point last_start = begun;
  Clock::duration longest{};
  int frames = 0;
  const auto frame = [&] {
    const Clock::time_point start = Clock::now();
    if (frames > 0) longest = std::max(longest, start - last_start);
    last_start = start;
    flooded.frame();
    ++frames;
  };
  const auto running = [&] { return flooded.running(); };
  std::optional<Clock::time_point> settled;
  while (Clock::now() - begun < 80s && running()) {
    frame();
    const bool drawn = peer.flood_sent() && app.session && app.session->world &&
                       app.session->world->objects.size() > 10000 && app.graphics->redraw.deferred == 0;
    if (drawn && !settled) settled = Clock::now();
    if (settled && Clock::now() - *settled > 2s) break;
  }
  const Clock::time_point judged_until = Clock::now();
  while (Clock::now() - judged_until < kAnswerDeadline + 1s && running()) frame();
  ASSERT_TRUE(app.session);
  EXPECT_FALSE(app.session->ended) << app.session->status;
  EXPECT_TRUE(settled) << "the flood was never all drawn";
  app.session->finish();
  std::printf("longest frame %.1f ms over %d frames; every look drawn %.1f s after the start\n",
              std::chrono::duration<double, std::milli>(longest).count(), frames,
              settled ? std::chrono::duration<double>(*settled - begun).count() : -1.0);

  const auto [ticks, pings] = expect_answered(peer, judged_until, kAnswerDeadline);
  EXPECT_GT(ticks, 10);
  EXPECT_GT(pings, 4);
  EXPECT_EQ(peer.update_acks(), plan.updates + 1);  // the arrival's Update too
}

// A world too large to apply quickly: 100,000 new players in four Updates. The reader goes on
// reading and answering while the new objects wait for the game within the bound of bytes, so
// every Update is acknowledged and every Tick and Ping after the flood answered within a second,
// however far the frames are behind with the objects. (While the peer builds and sends the
// Updates it reads no answers, so the Ticks of those moments are not judged.)
TEST(FloodedClient, AnswersEveryTickWithinASecondWhileAHundredThousandNewObjectsWait) {
  testpeer::FloodPlan plan;
  plan.updates = 4;
  plan.players_per_update = 25'000;
  plan.gap = 100ms;
  FloodedApp flooded;
  ASSERT_EQ(flooded.start(plan, 100s), "");
  testpeer::FloodPeer& peer = *flooded.peer;
  App& app = flooded.app;

  constexpr auto kDeadline = 1s;
  const auto begun = Clock::now();
  std::optional<Clock::time_point> flood_sent;
  // Frames until the flood has been sent and some seconds after, then as long as an answer may take.
  while (Clock::now() - begun < 60s && flooded.running()) {
    flooded.frame();
    if (peer.flood_sent() && !flood_sent) flood_sent = Clock::now();
    if (flood_sent && Clock::now() - *flood_sent > 5s) break;
  }
  const Clock::time_point judged_until = Clock::now();
  while (Clock::now() - judged_until < kDeadline + 500ms && flooded.running()) flooded.frame();
  ASSERT_TRUE(flooded.running()) << (app.session ? app.session->status : "no session");
  EXPECT_TRUE(flood_sent) << "the flood was never all sent";
  const size_t applied = app.session->world ? app.session->world->objects.size() : 0;
  app.session->finish();
  std::printf("%zu objects applied by the end\n", applied);

  const auto [ticks, pings] =
      expect_answered(peer, judged_until, kDeadline, flood_sent.value_or(judged_until));
  EXPECT_GE(ticks, 20);
  EXPECT_GE(pings, 8);
  EXPECT_EQ(peer.update_acks(), plan.updates + 1);  // the arrival's Update too
}

// The answers go out from the connection's reader: frames held far longer than an answer may
// take (the test stands still between them) hold up none of them.
TEST(FloodedClient, AnswersInTimeWhileFramesAreHeld) {
  testpeer::FloodPlan plan;
  plan.updates = 4;
  plan.players_per_update = 10;
  plan.gap = 400ms;  // some Updates arrive while a frame is held
  FloodedApp flooded;
  ASSERT_EQ(flooded.start(plan, 60s), "");
  testpeer::FloodPeer& peer = *flooded.peer;
  App& app = flooded.app;

  const auto begun = Clock::now();
  while (Clock::now() - begun < 20s && flooded.running() &&
         !(app.session->world && app.session->world->player())) {
    flooded.frame();
  }
  ASSERT_TRUE(flooded.running() && app.session->world && app.session->world->player());
  constexpr auto kHeld = 1500ms;
  constexpr auto kDeadline = 500ms;  // a third of a held frame
  for (int held = 0; held < 3; ++held) {
    flooded.frame();
    std::this_thread::sleep_for(kHeld);
  }
  const Clock::time_point judged_until = Clock::now() - kDeadline;
  flooded.frame();
  ASSERT_TRUE(flooded.running());
  app.session->finish();

  const auto [ticks, pings] = expect_answered(peer, judged_until, kDeadline);
  EXPECT_GT(ticks, 10);
  EXPECT_GT(pings, 4);
  EXPECT_TRUE(peer.flood_sent());
  EXPECT_EQ(peer.update_acks(), plan.updates + 1);
}

}  // namespace
}  // namespace qlm::app

// A hostile server sends 10,000 players, each with a size and two dyes of its own, in 20 Updates
// while it ticks and pings: the client, run frame after frame by its frame driver over real
// loopback sockets, answers every Tick with a Move and every Ping with a Pong in time. The
// longest frame, as the test's own clock of frame starts sees it, is reported, not asserted:
// timing figures belong to the benchmarks.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "base/log.hpp"
#include "render/gpu_null.hpp"
#include "shell/app.hpp"
#include "shell/handler.hpp"
#include "testpeer/flood_peer.hpp"
#include "view/world_objects_scene.hpp"

namespace qlm::app {
namespace {

using namespace std::chrono_literals;

// How late an answer may come: the server gives up on a client far sooner than this.
constexpr auto kAnswerDeadline = 3s;

TEST(FloodedClient, AnswersEveryTickAndPingInTimeWhileTenThousandLooksArrive) {
  base::init_logging({"warn", "never", nullptr});
  testpeer::FloodPlan plan;
  plan.updates = 20;
  plan.players_per_update = 500;
  auto started = testpeer::FloodPeer::start(plan, 100s);
  ASSERT_TRUE(started) << started.error().text;
  testpeer::FloodPeer& peer = **started;

  App app;
  app.start = Clock::now();
  app.graphics = testing::null_device_graphics(1280, 800);
  ASSERT_TRUE(app.graphics);
  auto& null_device = static_cast<render::gpu::NullDevice&>(*app.graphics->renderer.device);
  null_device.keep_texture_bytes = false;
  proto::client::Hello hello;
  hello.build_version = "1.0.0";
  hello.game_id = -2;
  app.session.emplace(Game::create({"127.0.0.1", std::nullopt, peer.port()}, hello,
                                   world::CharacterChoice{world::CharacterChoice::Load{1}},
                                   network_link_opener()));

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
    drive_frame(app);
    // A real device drops each frame's commands once carried out; the null device would keep
    // every frame's and every picture's bytes.
    null_device.submissions.clear();
    null_device.texture_writes.clear();
    ++frames;
  };
  const auto running = [&] { return app.session && !app.session->ended; };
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

  int ticks = 0, pings = 0;
  for (const testpeer::AnswerDelay& answer : peer.answers()) {
    if (answer.sent >= judged_until) continue;
    (answer.ping ? pings : ticks) += 1;
    EXPECT_GE(answer.delay.count(), 0)
        << (answer.ping ? "Ping " : "Tick ") << answer.serial << " never answered";
    EXPECT_LE(answer.delay, kAnswerDeadline)
        << (answer.ping ? "Ping " : "Tick ") << answer.serial << " answered late";
  }
  EXPECT_GT(ticks, 10);
  EXPECT_GT(pings, 4);
  EXPECT_EQ(peer.update_acks(), plan.updates + 1);  // the arrival's Update too
}

}  // namespace
}  // namespace qlm::app

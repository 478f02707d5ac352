// A flood arrives: the game runs frame after frame through the frame driver over the null GPU
// device at 1280 × 800, then one Update brings 500 players, each with a size and two dyes of its
// own, and 10,000 plain objects. The first frames after it are timed (the thread's CPU time, as
// the other frame benchmarks) and the longest one is the figure; the frames until every player
// is drawn in its own look and the process's peak memory are printed beside it.
//
// Each repetition starts with fresh graphics, so no picture of the one before is cached. The null
// device drops each frame's commands and texture writes, as a real device does.
// Arguments: --repetitions=N (3 by default), --frames=N (frames timed after the flood, 600).

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.hpp"
#include "int_argument.hpp"
#include "null_device.hpp"
#include "shell/app.hpp"
#include "shell/handler.hpp"
#include "testpeer/flood_peer.hpp"
#include "view/world_objects_scene.hpp"

namespace qlm::app {
namespace {

constexpr uint32_t kWidth = 1280, kHeight = 800;
constexpr double kGoalMs = 50;

double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Link {
  std::deque<net::ConnectionEvent> events;
  void push(proto::ServerPacket packet) {
    events.push_back(net::event::Packet{std::make_unique<proto::ServerPacket>(std::move(packet))});
  }
};

struct Outcome {
  double longest_ms = 0;
  double arrival_ms = 0;         // the frame that applied the Update
  int frames_to_all_looks = -1;  // until no new picture waits for a later frame
};

bool run_once(int frames_after, Outcome& out) {
  App app;
  app.start = Clock::now();
  app.graphics = testing::null_device_graphics(kWidth, kHeight);
  if (!app.graphics) {
    std::fprintf(stderr, "graphics start-up over the null device failed\n");
    return false;
  }
  auto link = std::make_shared<Link>();
  const LinkOpener opener = [link](const net::ConnectTarget&, std::shared_ptr<SharedSession>) {
    return GameLink{.send = [](const proto::ClientPacket&) {},
                    .close = [] {},
                    .next_event = [link]() -> std::optional<net::ConnectionEvent> {
                      if (link->events.empty()) return std::nullopt;
                      net::ConnectionEvent event = std::move(link->events.front());
                      link->events.pop_front();
                      return event;
                    },
                    .done = [](size_t) {}};
  };
  proto::client::Hello hello;
  hello.build_version = "1.0.0";
  app.session.emplace(Game::create({"127.0.0.1", std::nullopt, 2050}, hello,
                                   world::CharacterChoice{world::CharacterChoice::Load{1}}, opener));
  link->events.push_back(net::event::Connected{});
  link->push(testpeer::flood_map());
  link->push(testpeer::flood_arrival());
  link->push(proto::server::Joined{testpeer::kFloodPlayerId, 1});
  const auto frame = [&app] {
    drive_frame(app);
    bench::drop_recorded_frame(app.graphics->renderer);
  };
  for (int i = 0; i < 60; ++i) frame();  // the quiet frames before: caches warm
  if (!app.session || !app.session->world || !app.session->world->player()) {
    std::fprintf(stderr, "the player did not enter the flood's map\n");
    return false;
  }

  testpeer::FloodPlan plan;
  plan.updates = 1;
  plan.players_per_update = 500;
  plan.plain_objects = 10000;
  link->push(testpeer::flood_update(plan, 0));
  for (int i = 0; i < frames_after; ++i) {
    const double begun = thread_cpu_ms();
    frame();
    const double ms = thread_cpu_ms() - begun;
    if (i == 0) out.arrival_ms = ms;
    out.longest_ms = std::max(out.longest_ms, ms);
    if (out.frames_to_all_looks < 0 && app.graphics->redraw.deferred == 0) out.frames_to_all_looks = i + 1;
  }
  return true;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace
}  // namespace qlm::app

int main(int argc, char** argv) {
  using namespace qlm::app;
  qlm::base::init_logging({"warn", "never", nullptr});
  const int repetitions = qlm::bench::int_argument(argc, argv, "--repetitions", 3);
  const int frames = qlm::bench::int_argument(argc, argv, "--frames", 600);
  std::vector<double> longest, arrival, settled;
  for (int r = 0; r < repetitions; ++r) {
    Outcome out;
    if (!run_once(frames, out)) return 1;
    std::printf(
        "repetition %d: longest frame %.3f ms, the arrival's frame %.3f ms, every look drawn after %d "
        "frames\n",
        r + 1, out.longest_ms, out.arrival_ms, out.frames_to_all_looks);
    longest.push_back(out.longest_ms);
    arrival.push_back(out.arrival_ms);
    settled.push_back(out.frames_to_all_looks);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf(
      "a flood arrives (500 dyed players, 10000 objects): the longest of the first %d frames = %g ms "
      "(goal: at most %g); the arrival's frame %g ms; every look drawn after %g frames; peak memory %ld MB\n",
      frames, median(longest), kGoalMs, median(arrival), median(settled), usage.ru_maxrss / 1024);
  return 0;
}

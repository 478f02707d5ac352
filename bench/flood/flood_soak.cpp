// A flood without end: a hostile server sends new players for 60 s at several times what the
// client applies in a frame (the same players again and again, so that the world itself stays
// the same size), while it ticks and pings. The whole client runs frame after frame against it
// over real loopback sockets and the null GPU device. Printed: the process's memory every 5 s and
// its peak, and how late the answers to the Ticks and Pings sent after the flood came.
// Arguments: --seconds=N (60 by default), --per-update=N (players per Update every 20 ms, 3000).

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>

#include "base/log.hpp"
#include "client/app.hpp"
#include "int_argument.hpp"
#include "null_device.hpp"
#include "shell/handler.hpp"
#include "testpeer/flood_peer.hpp"
#include "view/world_objects_scene.hpp"

namespace qlm::app {
namespace {

using namespace std::chrono_literals;

long resident_mb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4096 / (1024 * 1024);
}

}  // namespace

int soak(int argc, char** argv) {
  base::init_logging({"warn", "never", nullptr});
  const int seconds = bench::int_argument(argc, argv, "--seconds", 60);
  testpeer::FloodPlan plan;
  plan.players_per_update = bench::int_argument(argc, argv, "--per-update", 3000);
  plan.gap = 20ms;
  plan.updates = 1 << 30;
  plan.cycle = 2;
  plan.flood_for = std::chrono::seconds(seconds);
  auto peer = testpeer::FloodPeer::start(plan, std::chrono::seconds(seconds + 60));
  if (!peer) {
    std::fprintf(stderr, "%s\n", peer.error().text.c_str());
    return 1;
  }
  App app;
  app.start = Clock::now();
  app.graphics = testing::null_device_graphics(1280, 800);
  if (!app.graphics) return 1;
  proto::client::Hello hello;
  hello.build_version = "1.0.0";
  hello.game_id = -2;
  app.set_session(Game::create({"127.0.0.1", std::nullopt, (*peer)->port()}, hello,
                               world::CharacterChoice{world::CharacterChoice::Load{1}}, app.open_game_link));
  const auto begun = Clock::now();
  auto next_sample = begun + 5s;
  std::optional<Clock::time_point> flood_over;
  long frames = 0;
  while (app.session && !app.session->ended) {
    drive_frame(app);
    bench::drop_recorded_frame(app.graphics->renderer);
    ++frames;
    const auto now = Clock::now();
    if (now >= next_sample) {
      next_sample += 5s;
      std::printf("%3.0f s: resident %ld MB, %zu objects in the world, %ld frames\n",
                  std::chrono::duration<double>(now - begun).count(), resident_mb(),
                  app.session->world ? app.session->world->objects.size() : 0, frames);
      std::fflush(stdout);
    }
    if (!flood_over && (*peer)->flood_sent()) flood_over = now;
    if (flood_over && now - *flood_over > 20s) break;
  }
  if (!app.session || app.session->ended || !flood_over) {
    std::fprintf(stderr, "the session ended early: %s\n", app.session ? app.session->status.c_str() : "");
    return 1;
  }
  app.session->finish();
  // The answers to what the server sent once its last Update was on the wire (the peer notes
  // that moment after the send returned), until a second before the end.
  long answered = 0, late = 0;
  std::chrono::milliseconds worst{0};
  for (const auto& answer : (*peer)->answers()) {
    if (answer.sent < *flood_over || answer.sent > Clock::now() - 1s) continue;
    if (answer.delay.count() < 0)
      ++late;
    else
      ++answered;
    worst = std::max(worst, answer.delay);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf(
      "a %d s flood of %d players every 20 ms: peak memory %ld MB; after it, %ld Ticks and Pings "
      "answered (%ld never), the slowest in %lld ms\n",
      seconds, plan.players_per_update, usage.ru_maxrss / 1024, answered, late,
      static_cast<long long>(worst.count()));
  return 0;
}

}  // namespace qlm::app

int main(int argc, char** argv) { return qlm::app::soak(argc, argv); }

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
#include <string>
#include <string_view>
#include <vector>

#include "base/log.hpp"
#include "flood_game.hpp"
#include "int_argument.hpp"

namespace qlm::app {
namespace {

constexpr uint32_t kWidth = 1280, kHeight = 800;
constexpr double kGoalMs = 50;

using bench::thread_cpu_ms;

struct Outcome {
  double longest_ms = 0;
  double arrival_ms = 0;         // the frame that applied the Update
  int frames_to_all_looks = -1;  // until no new picture waits for a later frame
};

bool run_once(int frames_after, Outcome& out) {
  bench::FloodGame game;
  App& app = game.app;
  const auto frame = [&game] { game.frame(); };
  if (!game.start(kWidth, kHeight)) {
    std::fprintf(stderr, "the player did not enter the flood's map over the null device\n");
    return false;
  }

  testpeer::FloodPlan plan;
  plan.updates = 1;
  plan.players_per_update = 500;
  plan.plain_objects = 10000;
  game.push(testpeer::flood_update(plan, 0));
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

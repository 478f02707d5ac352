// A crowd settles: the game runs through the frame driver over the null GPU device at 1280 × 800,
// then one Update brings 10,000 players, each with a size, two dyes and a name of its own.
// BM_CrowdSettled times a frame once every look and name the crowd can have is made (the caches
// warm, as in the game); BM_CrowdArrival runs the arrival from fresh graphics and takes the
// longest of the first 60 frames after it (the thread's CPU time, as the other frame benchmarks).
// The null device drops each frame's commands and texture writes, as a real device does.

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include "base/log.hpp"
#include "counted_loop.hpp"
#include "flood_game.hpp"
#include "ratio_reporter.hpp"

namespace qlm::app {
namespace {

constexpr uint32_t kWidth = 1280, kHeight = 800;
constexpr int kCrowd = 10000;
constexpr int kArrivalFrames = 60;

using bench::thread_cpu_ms;

// The flood's game before the crowd comes.
struct CrowdGame : bench::FloodGame {
  bool start() { return FloodGame::start(kWidth, kHeight); }
  void arrive() {
    testpeer::FloodPlan plan;
    plan.updates = 1;
    plan.players_per_update = kCrowd;
    push(testpeer::flood_update(plan, 0));
  }
  // Whether the last frame still made or put off anything of the crowd's looks and names.
  bool busy() const {
    const Graphics& g = *app.graphics;
    return g.redraw.deferred != 0 || g.glyphs.deferred != 0 ||
           app.world_view_caches.names.made_this_frame() != 0;
  }
};

void BM_CrowdSettled(benchmark::State& state) {
  static std::unique_ptr<CrowdGame> game = [] {
    auto made = std::make_unique<CrowdGame>();
    if (!made->start()) return std::unique_ptr<CrowdGame>();
    made->arrive();
    int quiet = 0;
    for (int i = 0; i < 2000 && quiet < 10; ++i) {
      made->frame();
      quiet = made->busy() ? 0 : quiet + 1;
    }
    return made;
  }();
  if (!game) {
    state.SkipWithError("the game over the null device did not start");
    return;
  }
  {
    const bench::CountedLoop counted;  // the frames timed, not the one that counts the crowd below
    for (auto _ : state) game->frame();
  }
  state.counters["objects"] = static_cast<double>(game->app.session->world->objects.size());
  drive_frame(game->app);
  state.counters["sprites"] = static_cast<double>(game->app.graphics->renderer.instance_count());
  bench::drop_recorded_frame(game->app.graphics->renderer);
}
BENCHMARK(BM_CrowdSettled)->Unit(benchmark::kMillisecond);

// The iteration's time is its longest frame.
void BM_CrowdArrival(benchmark::State& state) {
  for (auto _ : state) {
    CrowdGame game;
    if (!game.start()) {
      state.SkipWithError("the game over the null device did not start");
      return;
    }
    game.arrive();
    double longest = 0;
    int longest_at = 0;
    for (int i = 0; i < kArrivalFrames; ++i) {
      const double begun = thread_cpu_ms();
      game.frame();
      const double ms = thread_cpu_ms() - begun;
      if (ms > longest) longest = ms, longest_at = i + 1;
    }
    state.SetIterationTime(longest / 1e3);
    state.counters["longest_frame"] = longest_at;
  }
}
BENCHMARK(BM_CrowdArrival)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The ratio lines, and the arrival's longest frame from its manual time.
class CrowdReporter : public bench::RatioReporter {
 public:
  using RatioReporter::RatioReporter;
  void ReportRuns(const std::vector<Run>& runs) override {
    RatioReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0 || run.run_name.function_name != "BM_CrowdArrival")
        continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      longest_ms_ = run.GetAdjustedRealTime();  // milliseconds: the run's unit
    }
  }
  void Finalize() override {
    RatioReporter::Finalize();
    if (longest_ms_) {
      GetOutputStream() << "the longest of the first " << kArrivalFrames << " frames after " << kCrowd
                        << " dyed players arrive = " << *longest_ms_ << " ms (goal: at most 16.7)\n";
    }
  }

 private:
  std::optional<double> longest_ms_;
};

}  // namespace
}  // namespace qlm::app

int main(int argc, char** argv) {
  qlm::base::init_logging({"warn", "never", nullptr});
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  qlm::app::CrowdReporter reporter(
      {{"BM_CrowdSettled", "", "one frame with 10000 dyed players settled on screen", "", 3, 16.7,
        "a 60 Hz frame"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

// Building one world frame (ground, draw list, objects, shots, particles, labels) into the
// renderer's lists, over the null GPU device. The full load is 2,000 objects, 1,000 shots and
// 6,000 particles; a quarter, a half and twice that show how the cost grows. The lists are emptied
// between frames; caches stay warm, as they do in the game.

#include <benchmark/benchmark.h>

#include <memory>

#include "counted_loop.hpp"
#include "ratio_reporter.hpp"
#include "render/gpu_null.hpp"
#include "view/world_objects_scene.hpp"

namespace qlm::app {
namespace {

constexpr uint32_t kWidth = 1280, kHeight = 800;

// range(0): the load in thousandths of 2,000 objects, 1,000 shots and 6,000 particles.
void BM_WorldFrame(benchmark::State& state) {
  static std::unique_ptr<Graphics> graphics = testing::null_device_graphics(kWidth, kHeight);
  static GroundTileCache caches;
  if (!graphics) {
    state.SkipWithError("graphics start-up failed");
    return;
  }
  const auto load = static_cast<uint32_t>(state.range(0));
  const testing::ObjectScenery crowd =
      testing::make_crowd(graphics->definitions, 2000 * load / 1000, 1000 * load / 1000, 6000 * load / 1000);
  int32_t now = 1000;
  const bench::CountedLoop counted;
  for (auto _ : state) {
    graphics->renderer.begin_frame();
    testing::draw_scene_frame(*graphics, caches, crowd, kWidth, kHeight, now);
    benchmark::DoNotOptimize(graphics->renderer.instances.data());
    now += 16;
  }
  state.counters["sprites"] = static_cast<double>(graphics->renderer.instance_count());
  state.counters["vertices"] = static_cast<double>(graphics->renderer.vertex_count());
}
BENCHMARK(BM_WorldFrame)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qlm::app

int main(int argc, char** argv) {
  return qlm::bench::run_with_ratios(
      argc, argv,
      {{"BM_WorldFrame/1000", "", "one world frame at 2000 objects, 1000 shots, 6000 particles", "", 0.6},
       {"BM_WorldFrame/2000", "BM_WorldFrame/1000", "one world frame at twice the load", "the full load", 2.05}});
}

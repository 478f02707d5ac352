// The ground pass for a full 1920 × 1080 screen at the default zoom with a warm cache, the frame-list
// pushes of the same number of sprites for comparison, and the cache rebuilt after 1% of the map's
// squares changed. Runs over the null GPU device with the project's own sheets and grounds.
#include <benchmark/benchmark.h>

#include <random>

#include "counted_loop.hpp"
#include "gfx/graphics.hpp"
#include "ratio_reporter.hpp"
#include "render/gpu_null.hpp"
#include "view/ground_pass.hpp"
#include "view/ground_tiles.hpp"

namespace qlm::app {
namespace {

constexpr uint32_t kWidth = 1920, kHeight = 1080;
constexpr int32_t kSide = 256;

std::unique_ptr<Graphics> graphics() {
  auto device = std::make_unique<render::gpu::NullDevice>(render::gpu::NullDeviceOptions{});
  auto renderer = render::Renderer::create(std::move(device), kWidth, kHeight);
  if (!renderer) std::abort();
  const assets::AssetSource source(QLM_SOURCE_DIR "/assets/manifest.json", QLM_SOURCE_DIR "/assets");
  StartupResult started = start_graphics(std::move(renderer).value(), [&] { return source; });
  if (!started) std::abort();
  return std::move(started).value();
}

// Patches of the sample grounds (blends, edges, animated water and lava), 4 × 4 squares each.
world::World patchwork() {
  auto made = world::World::create(kSide, kSide, "bench", 1);
  world::World world = std::move(made).value();
  std::mt19937 random(7);
  const uint16_t kinds[] = {0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 9, 0xA, 0xB, 0xB, 0xFD};
  for (int32_t py = 0; py < kSide; py += 4)
    for (int32_t px = 0; px < kSide; px += 4) {
      const uint16_t ground = kinds[random() % std::size(kinds)];
      for (int32_t y = py; y < py + 4; ++y)
        for (int32_t x = px; x < px + 4; ++x) world.set_tile(x, y, random() % 8 == 0 ? 0 : ground);
    }
  return world;
}

struct Scene {
  std::unique_ptr<Graphics> g = graphics();
  GroundTileCache caches;
  world::World world = patchwork();
  ViewCamera camera = frame_camera(kWidth, kHeight, 1.0, true, 0.3, 128.3, 127.7);
  double radius = visible_radius(camera, kWidth, kHeight);

  size_t pass(int32_t now) {
    g->renderer.begin_frame();
    draw_ground_pass(camera, kWidth, kHeight, radius, now, world, g->definitions.grounds, g->sprites, caches,
                     g->renderer);
    return g->renderer.instances.size();
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

void BM_GroundPassWarm(benchmark::State& state) {
  Scene& s = scene();
  size_t sprites = s.pass(0);  // warms the cache
  int32_t now = 0;
  const bench::CountedLoop counted;
  for (auto _ : state) {
    sprites = s.pass(now += 16);
    benchmark::DoNotOptimize(s.g->renderer.instances.data());
  }
  state.counters["sprites"] = double(sprites);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(sprites));
}
BENCHMARK(BM_GroundPassWarm);

void BM_PushSameSpriteCount(benchmark::State& state) {
  Scene& s = scene();
  const size_t sprites = s.pass(1616);  // with the animated grounds scrolled, as in the warm pass
  const render::SpriteRect rect = s.caches.tiles.front().base;
  const bench::CountedLoop counted;
  for (auto _ : state) {
    s.g->renderer.begin_frame();
    for (size_t k = 0; k < sprites; ++k) {
      const float x = float(k % 40) * 50, y = float(k / 40) * 50;
      s.g->renderer.push_sprite(rect, {0, 0, 1, 1}, render::QuadTransform{{x, y}, {50.6f, 0, 0, 50.6f}},
                                render::ColourTransform{}, render::SpriteFilter::None);
    }
    benchmark::DoNotOptimize(s.g->renderer.instances.data());
  }
  state.counters["sprites"] = double(sprites);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(sprites));
}
BENCHMARK(BM_PushSameSpriteCount);

// Every iteration changes 1% of the squares and asks for every square of the map again; the
// composed images of the neighbourhoods are mostly known by then, as in a running game.
void BM_CacheRebuildAfterOnePercent(benchmark::State& state) {
  Scene& s = scene();
  std::mt19937 random(11);
  const int32_t changes = kSide * kSide / 100;
  const auto request_all = [&] {
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x)
        benchmark::DoNotOptimize(ground_tile_cache(s.caches, s.world, s.g->definitions.grounds, s.g->sprites,
                                                   s.g->renderer, x, y));
  };
  request_all();
  const uint16_t kinds[] = {0, 2, 3, 5, 0xB};
  const bench::CountedLoop counted;
  for (auto _ : state) {
    for (int32_t k = 0; k < changes; ++k) {
      const int32_t x = int32_t(random() % kSide), y = int32_t(random() % kSide);
      uint16_t ground = kinds[random() % std::size(kinds)];
      if (ground == s.world.ground_at(x, y)) ground = ground == 0 ? 2 : 0;
      s.world.set_tile(x, y, ground);
    }
    request_all();
  }
  state.counters["composed"] =
      double(s.caches.blend_tiles.size() + s.caches.edge_tiles.size() + s.caches.composite_tiles.size());
}
BENCHMARK(BM_CacheRebuildAfterOnePercent)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qlm::app

int main(int argc, char** argv) {
  return qlm::bench::run_with_ratios(argc, argv,
                                     {{"BM_GroundPassWarm", "BM_PushSameSpriteCount",
                                       "warm ground pass", "plain pushes of as many sprites", 2}});
}

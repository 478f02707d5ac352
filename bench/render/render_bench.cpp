// The CPU cost of one busy frame: 100,000 sprites spread over eight atlas pages pushed into the
// frame lists, batched and uploaded (the records are written in place in the null device's buffer
// memory, as in a driver's upload memory), against a plain memcpy of the same instance bytes.
#include "counted_loop.hpp"
#include "null_device.hpp"
#include "render/gpu_null.hpp"
#include "render/renderer.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>

#include "ratio_reporter.hpp"

using namespace qlm::render;

namespace {

constexpr size_t kSprites = 100'000;
// Callers compute their sprites from a small working set; the table keeps the input in cache so
// the figure is the renderer's own cost.
constexpr size_t kDistinctCalls = 1024;

struct SpriteCall {
  SpriteRect rect;
  QuadTransform transform;
  ColourTransform colour;
  SpriteFilter filter;
};

std::vector<SpriteCall> make_calls() {
  std::mt19937 random(12345);
  std::uniform_real_distribution<float> pos(0, 1900), unit(0, 1);
  std::vector<SpriteCall> calls(kDistinctCalls);
  for (size_t i = 0; i < kDistinctCalls; ++i) {
    const auto w = static_cast<uint16_t>(8 + random() % 56), h = static_cast<uint16_t>(8 + random() % 56);
    calls[i] = {SpriteRect{static_cast<uint16_t>(random() % 8), static_cast<uint16_t>(random() % 4000),
                           static_cast<uint16_t>(random() % 4000), w, h},
                QuadTransform{{pos(random), pos(random)}, {float(w), 0, 0, float(h)}},
                ColourTransform{{1, unit(random), 1, unit(random)}, {0, 0, 0}},
                static_cast<SpriteFilter>(random() % 3)};
  }
  return calls;
}

Renderer make_renderer() {
  auto owned = std::make_unique<gpu::NullDevice>();
  owned->keep_texture_bytes = false;
  auto made = Renderer::create(std::move(owned), 1920, 1080);
  if (!made) std::abort();
  Renderer r = std::move(made).value();
  // Eight pages; the sprites below only name them, so small images will do.
  while (r.pages.size() < 8) {
    if (!r.pack_image(RgbaImage{r.page_size - 1, 1, std::vector<uint8_t>(size_t{r.page_size - 1} * 4)})) std::abort();
    r.pages.back().next_y = r.page_size;  // full: the next image opens a new page
  }
  return r;
}

void BM_PushBatchUpload(benchmark::State& state) {
  const std::vector<SpriteCall> calls = make_calls();
  Renderer r = make_renderer();
  const qlm::bench::CountedLoop counted;
  for (auto _ : state) {
    r.begin_frame();
    for (size_t i = 0; i < kSprites; ++i) {
      const SpriteCall& c = calls[i % kDistinctCalls];
      QuadTransform at = c.transform;
      at.origin[1] += static_cast<float>(i / kDistinctCalls);
      r.push_sprite(c.rect, {0, 0, 1, 1}, at, c.colour, c.filter);
    }
    if (r.render(0) != gpu::SurfaceStatus::Success) std::abort();
    qlm::bench::drop_recorded_frame(r);
    benchmark::ClobberMemory();
  }
  state.counters["batches"] = static_cast<double>(r.batches.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSprites * sizeof(Instance)));
}
BENCHMARK(BM_PushBatchUpload)->Unit(benchmark::kMillisecond);

void BM_MemcpyInstanceBytes(benchmark::State& state) {
  std::vector<Instance> source(kSprites, Instance{{1, 2, 3, 4}, {5, 6}, {7, 8, 9, 10}, {1, 1, 1, 1}, {0, 0, 0, 0}, 3});
  std::vector<Instance> target(kSprites);
  const qlm::bench::CountedLoop counted;
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), kSprites * sizeof(Instance));
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSprites * sizeof(Instance)));
}
BENCHMARK(BM_MemcpyInstanceBytes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return qlm::bench::run_with_ratios(
      argc, argv,
      {{"BM_PushBatchUpload", "BM_MemcpyInstanceBytes",
        "push + batch + upload of " + std::to_string(kSprites) + " sprites", "memcpy of their instance bytes", 3}});
}

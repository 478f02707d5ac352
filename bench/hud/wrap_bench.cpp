// The word wrap of the tooltips and the chat box over the null GPU device:
// - wrapping server texts of 4 KiB to 64 KiB (words and one long unbroken stretch) with the kept
//   rows dropped before each call, so every call measures and cuts the whole text; the cost per
//   byte must stay flat as the text grows (goal: the 64 KiB text within 2x the 4 KiB text's cost
//   per byte);
// - the same 64 KiB text wrapped again, as every frame after the first does, from the kept rows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "data/definitions.hpp"
#include "gfx/fonts.hpp"
#include "gfx/redraw.hpp"
#include "gfx/sprites.hpp"
#include "gfx/ui.hpp"
#include "hud/tooltip_draw.hpp"
#include "render/gpu_null.hpp"
#include "render/renderer.hpp"
#include "gfx/test_fonts.hpp"

namespace {

using namespace qlm;
using app::testing::read_font;

struct Context {
  render::Renderer renderer = [] {
    auto device = std::make_unique<render::gpu::NullDevice>();
    device->keep_texture_bytes = false;
    return render::Renderer::create(std::move(device), 800, 600).value();
  }();
  app::Sprites sprites{};
  data::Definitions definitions;
  app::RedrawCache redraw{};
  app::FontPair fonts = app::load_fonts(read_font("DejaVuSans.ttf"), read_font("DejaVuSans-Bold.ttf")).value();
  app::GlyphCache glyphs{};
  app::UiCtx ui() { return app::UiCtx{renderer, sprites, definitions, redraw, fonts, glyphs}; }
};

Context& context() {
  static Context c;
  return c;
}

// Words of varied length, with every eighth kilobyte one unbroken stretch that must be cut.
std::string server_text(size_t bytes) {
  std::string text;
  for (size_t i = 0; text.size() < bytes; ++i) {
    if (i % 200 == 199) {
      text.append(900, 'm');
    } else {
      text.append(i % 3 == 0 ? "lantern" : i % 3 == 1 ? "of" : "hollow");
    }
    text += ' ';
  }
  text.resize(bytes);
  return text;
}

void BM_WrapFresh(benchmark::State& state) {
  Context& c = context();
  app::UiCtx ui = c.ui();
  const std::vector<app::ColouredText> runs{{server_text(static_cast<size_t>(state.range(0))), 0xFFFFFF}};
  for (auto _ : state) {
    c.glyphs.wraps.entries.clear();
    c.glyphs.wraps.text_bytes = 0;
    auto rows = app::wrap_text_runs(ui, runs, 14, 400, 0);
    benchmark::DoNotOptimize(rows);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_WrapFresh)->Arg(4096)->Arg(16384)->Arg(65535)->Unit(benchmark::kMicrosecond);

void BM_WrapKept(benchmark::State& state) {
  Context& c = context();
  app::UiCtx ui = c.ui();
  const std::vector<app::ColouredText> runs{{server_text(65535), 0xFFFFFF}};
  for (auto _ : state) {
    auto rows = app::wrap_text_runs(ui, runs, 14, 400, 0);
    benchmark::DoNotOptimize(rows);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 65535);
}
BENCHMARK(BM_WrapKept)->Unit(benchmark::kMicrosecond);

// Reports as usual, then the cost per byte of the largest text against the smallest.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      const auto rate = run.counters.find("bytes_per_second");
      if (rate == run.counters.end() || run.benchmark_name().find("WrapFresh") == std::string::npos) continue;
      const std::string name = run.benchmark_name();
      rates_[std::stol(name.substr(name.find('/') + 1))] = rate->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (rates_.size() >= 2 && rates_.rbegin()->second > 0) {
      std::printf("wrapping %ld bytes costs %.2fx per byte what %ld bytes cost (goal: within 2, linear growth)\n",
                  rates_.rbegin()->first, rates_.begin()->second / rates_.rbegin()->second, rates_.begin()->first);
    }
  }

 private:
  std::map<long, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}

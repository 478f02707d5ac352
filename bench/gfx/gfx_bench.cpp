// Start-up and text costs of the graphics layer over the null GPU device:
// - the sheet loading (read, decode, cut into tiles, pack) of the sample assets' sheets copied 64
//   times, against the bare reading and decoding of the same files; the ratio is the packing's
//   overhead;
// - laying out a run of cached glyphs, per character.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "gfx/sprites.hpp"
#include "gfx/text.hpp"
#include "render/gpu_null.hpp"
#include "render/renderer.hpp"

namespace {

namespace fs = std::filesystem;
using namespace qlm;

constexpr int kCopies = 64;

// The texture flag is set while the device is still held here, because the move into the renderer
// leaves this pointer empty.
render::Renderer null_renderer() {
  auto device = std::make_unique<render::gpu::NullDevice>();
  device->keep_texture_bytes = false;
  return render::Renderer::create(std::move(device), 800, 600).value();
}

// A file that cannot be opened comes back as empty bytes, since nothing here checks the stream.
assets::Bytes read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The sample sheets copied kCopies times into a temporary folder, with a manifest whose image
// sets and animated characters name every copy.
struct ScaledAssets {
  fs::path root;
  assets::Manifest manifest;

  ScaledAssets() {
    const fs::path samples = fs::path(QLM_SOURCE_DIR) / "assets";
    const auto bytes = read_all(samples / "manifest.json");
    const assets::Manifest original = assets::parse_manifest(bytes).value();
    // The random number in the name keeps separate runs from sharing one folder.
    root = fs::temp_directory_path() / ("gfx_bench_" + std::to_string(std::random_device{}()));
    for (int k = 0; k < kCopies; ++k) {
      // The slash makes each copy a folder: in copy 5, a sheet a.png becomes copy5/a.png. The same
      // prefix goes on the files and on the manifest's paths, so the names still resolve under
      // root.
      const std::string prefix = "copy" + std::to_string(k) + "/";
      for (std::string_view file : original.image_files()) {
        const fs::path to = root / (prefix + std::string(file));
        fs::create_directories(to.parent_path());
        // Overwriting lets a file name that is listed twice be copied again instead of throwing.
        fs::copy_file(samples / std::string(file), to, fs::copy_options::overwrite_existing);
      }
      // Taken by value, so the original stays unprefixed for the next copy and the changed record
      // can be moved out.
      for (assets::ImageSetDef set : original.image_sets) {
        set.name = prefix + set.name;
        if (set.file) set.file = prefix + *set.file;
        manifest.image_sets.push_back(std::move(set));
      }
      for (assets::AnimatedCharDef character : original.animated_chars) {
        character.name = prefix + character.name;
        character.file = prefix + character.file;
        if (character.mask) character.mask = prefix + *character.mask;
        manifest.animated_chars.push_back(std::move(character));
      }
    }
  }
  // The error code overload reports a failed removal through its argument, where the other one
  // would throw out of a destructor.
  ~ScaledAssets() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  assets::AssetSource source() const { return assets::AssetSource((root / "manifest.json").string(), root.string()); }
};

// The first caller pays for the copying, before its timed loop starts. Both sheet benchmarks then
// share the folder, which is removed when the program ends.
const ScaledAssets& scaled_assets() {
  static const ScaledAssets assets;
  return assets;
}

void BM_SheetLoading(benchmark::State& state) {
  const ScaledAssets& a = scaled_assets();
  for (auto _ : state) {
    // Each iteration loads into a new renderer, so no sheet is already packed, and creating that
    // renderer is not timed. The sprites and the renderer are destroyed at the end of the body,
    // with the clock running.
    state.PauseTiming();
    render::Renderer renderer = null_renderer();
    state.ResumeTiming();
    auto sprites = app::load_sprites(a.source(), a.manifest, renderer);
    if (!sprites) state.SkipWithError(sprites.error().text.c_str());
    benchmark::DoNotOptimize(sprites);
  }
  state.counters["sheets"] = static_cast<double>(a.manifest.image_files().size());
}

void BM_BareDecoding(benchmark::State& state) {
  const ScaledAssets& a = scaled_assets();
  const assets::AssetSource source = a.source();
  // The source and the name list are made once outside the loop, which leaves only reading and
  // decoding in the figure.
  const auto names = a.manifest.image_files();
  for (auto _ : state) {
    for (std::string_view name : names) {
      auto bytes = source.read(name);
      auto image = assets::decode_image(name, *bytes);
      benchmark::DoNotOptimize(image);
    }
  }
  state.counters["sheets"] = static_cast<double>(names.size());
}

void BM_CachedGlyphLayout(benchmark::State& state) {
  const fs::path fonts = fs::path(QLM_SOURCE_DIR) / "assets" / "fonts";
  const app::FontPair pair =
      app::load_fonts(read_all(fonts / "DejaVuSans.ttf"), read_all(fonts / "DejaVuSans-Bold.ttf")).value();
  render::Renderer renderer = null_renderer();
  app::GlyphCache cache;
  const std::string text = "The quick brown fox jumps over the lazy dog, 0123456789 times!";
  // The arguments must stay the same as in the timed call, or the loop would meet glyphs this call
  // did not cache.
  benchmark::DoNotOptimize(app::layout_text_run(cache, pair, renderer, text, 0, 20, 14, 0));  // fills the cache
  for (auto _ : state) {
    auto placements = app::layout_text_run(cache, pair, renderer, text, 0, 20, 14, 0);
    benchmark::DoNotOptimize(placements);
  }
  // The text is plain ASCII, so its size in bytes is also its number of characters.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

BENCHMARK(BM_SheetLoading)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareDecoding)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedGlyphLayout);

}  // namespace

BENCHMARK_MAIN();

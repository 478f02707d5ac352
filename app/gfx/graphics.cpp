/*
 * Start-up runs in two halves: the assets are found, read and parsed into a ReadAssets without a
 * renderer, then a renderer packs the sheets and everything moves into one Graphics. The first
 * half records failures instead of stopping the program, and the second half turns the first of
 * them into the result. AssetsAhead runs the first half on its own thread and hands over the value
 * after joining it.
 */
#include "gfx/graphics.hpp"

#include <chrono>
#include <string>

#include "base/log.hpp"
#include "base/thread.hpp"
#include "data/loading.hpp"

namespace qlm::app {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

// An early return leaves the later parts at their defaults, and the default definitions and fonts
// count as successes. A reader must therefore check not_found and manifest_failed before trusting
// anything else.
ReadAssets read_assets(const AssetLocator& locate) {
  ReadAssets read;
  auto located = locate();
  if (!located) {
    read.not_found = base::Error{located.error().fmt()};
    return read;
  }
  read.source = std::move(located).value();
  auto manifest_bytes = assets::read_file_bytes(read.source.manifest_path + read.source.suffix);
  if (!manifest_bytes) {
    read.manifest_failed = base::Error{manifest_bytes.error().fmt()};
    return read;
  }
  auto parsed = assets::parse_manifest(*manifest_bytes);
  if (!parsed) {
    read.manifest_failed = base::Error{parsed.error().fmt()};
    return read;
  }
  read.manifest = std::move(parsed).value();

  // The jobs all run to their end; the start-up checks their results in order.
  const auto load_start = Clock::now();
  read.sheets = decode_sheets(read.source, read.manifest);
  read.definitions = data::load_definitions(read.source, read.manifest);
  auto regular = read.source.read(read.manifest.fonts.regular);
  auto bold = read.source.read(read.manifest.fonts.bold);
  // The span ends here, so parsing the fonts below is not counted in it.
  read.load_time = Clock::now() - load_start;
  // When both files fail, the regular font's error is the one kept. `fonts` then still holds its
  // default success, which is why font_failed has to be looked at first.
  if (!regular) {
    read.font_failed = base::Error{regular.error().fmt()};
  } else if (!bold) {
    read.font_failed = base::Error{bold.error().fmt()};
  } else {
    read.fonts = load_fonts(std::move(regular).value(), std::move(bold).value(), read.manifest.fonts.regular,
                            read.manifest.fonts.bold);
  }
  return read;
}

StartupResult start_graphics(render::Renderer renderer, ReadAssets read) {
  if (read.not_found) return std::move(*read.not_found);
  base::log("quillmoor")
      .info("assets: {}", fmt::format("manifest {}, files {}", read.source.manifest_path, read.source.root));
  if (read.manifest_failed) return std::move(*read.manifest_failed);

  const auto pack_start = Clock::now();
  // Needs the renderer before it is moved into the Graphics below. A sheet that could not be read
  // also fails here, ahead of any error in the definitions.
  auto sprites = pack_sprites(read.manifest, std::move(read.sheets), renderer);
  if (!sprites) return sprites.take_error();
  if (!read.definitions) return read.definitions.take_error();
  // Adds two separate spans, so time spent waiting for the renderer is left out: 120 ms of reading
  // and 30 ms of packing give 150, however long the window took in between.
  const auto load_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(read.load_time + (Clock::now() - pack_start))
          .count();
  base::log("quillmoor")
      .info("loaded {} sheets ({} atlas pages), {} grounds, {} objects in {} ms",
            read.manifest.image_files().size(), renderer.pages.size(), read.definitions->grounds.size(),
            read.definitions->objects.size(), load_ms);

  // Fonts are checked after the summary is logged, so a font failure still leaves the "loaded"
  // line in the log.
  if (read.font_failed) return std::move(*read.font_failed);
  if (!read.fonts) return read.fonts.take_error();

  auto graphics = std::make_unique<Graphics>(Graphics{.renderer = std::move(renderer),
                                                      .sprites = std::move(sprites).value(),
                                                      .definitions = std::move(read.definitions).value(),
                                                      .fonts = std::move(read.fonts).value()});
  return graphics;
}

StartupResult start_graphics(render::Renderer renderer, const AssetLocator& locate) {
  return start_graphics(std::move(renderer), read_assets(locate));
}

// Lives on the heap because the thread writes through a plain pointer to it, which must stay valid
// when the AssetsAhead is moved.
struct AssetsAhead::Reading {
  std::optional<ReadAssets> read;  // written by the thread, read after it is joined
  base::Thread thread;
};

// These are defined here, where Reading is complete, since the unique_ptr must be able to delete
// it.
AssetsAhead::AssetsAhead() = default;
AssetsAhead::AssetsAhead(AssetsAhead&&) noexcept = default;
AssetsAhead& AssetsAhead::operator=(AssetsAhead&&) noexcept = default;
AssetsAhead::~AssetsAhead() = default;

AssetsAhead AssetsAhead::start(AssetLocator locate) {
  AssetsAhead ahead;
  auto reading = std::make_unique<Reading>();
  Reading* into = reading.get();
  auto thread =
      base::Thread::start("assets", [into, locate = std::move(locate)] { into->read = read_assets(locate); });
  // Without a thread the start-up reads them itself.
  if (!thread) return ahead;
  // Storing the handle while the thread runs is no race: the thread writes only `read`.
  reading->thread = std::move(*thread);
  ahead.reading_ = std::move(reading);
  return ahead;
}

ReadAssets AssetsAhead::take(const AssetLocator& locate) {
  if (!reading_) return read_assets(locate);
  reading_->thread.join();
  std::optional<ReadAssets> read = std::move(reading_->read);
  // A second take() finds nothing started and reads afresh with its own locator.
  reading_.reset();
  return read ? std::move(*read) : read_assets(locate);
}

}  // namespace qlm::app

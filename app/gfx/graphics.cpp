#include "gfx/graphics.hpp"

#include <chrono>
#include <string>

#include "base/log.hpp"
#include "data/loading.hpp"

namespace qlm::app {

StartupResult start_graphics(render::Renderer renderer, const AssetLocator& locate) {
  auto located = locate();
  if (!located) return base::Error{located.error().fmt()};
  const assets::AssetSource source = std::move(located).value();
  base::log("quillmoor").info("assets: {}", fmt::format("manifest {}, files {}", source.manifest_path, source.root));

  auto manifest_bytes = assets::read_file_bytes(source.manifest_path + source.suffix);
  if (!manifest_bytes) return base::Error{manifest_bytes.error().fmt()};
  auto parsed = assets::parse_manifest(*manifest_bytes);
  if (!parsed) return base::Error{parsed.error().fmt()};
  const assets::Manifest manifest = std::move(parsed).value();

  // The three jobs all run to their end; their results are checked afterwards, in order.
  const auto load_start = std::chrono::steady_clock::now();
  auto sprites = load_sprites(source, manifest, renderer);
  auto definitions = data::load_definitions(source, manifest);
  auto regular = source.read(manifest.fonts.regular);
  auto bold = source.read(manifest.fonts.bold);
  if (!sprites) return sprites.take_error();
  if (!definitions) return definitions.take_error();
  const auto load_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - load_start).count();
  base::log("quillmoor").info("loaded {} sheets ({} atlas pages), {} grounds, {} objects in {} ms",
                              manifest.image_files().size(), renderer.pages.size(), definitions->grounds.size(),
                              definitions->objects.size(), load_ms);

  if (!regular) return base::Error{regular.error().fmt()};
  if (!bold) return base::Error{bold.error().fmt()};
  auto fonts = load_fonts(std::move(regular).value(), std::move(bold).value());
  if (!fonts) return fonts.take_error();

  auto graphics = std::make_unique<Graphics>(Graphics{.renderer = std::move(renderer),
                                                      .sprites = std::move(sprites).value(),
                                                      .definitions = std::move(definitions).value(),
                                                      .fonts = std::move(fonts).value()});
  return graphics;
}

}  // namespace qlm::app

#pragma once
// The graphics state and its start-up: the renderer with the sheets packed into its atlas, the
// game definitions, the two fonts and the caches that drawing fills later. Built once, when the
// window is first created, and kept by the application for the rest of the run.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "assets/error.hpp"
#include "assets/source.hpp"
#include "base/result.hpp"
#include "data/definitions.hpp"
#include "gfx/fonts.hpp"
#include "gfx/redraw.hpp"
#include "gfx/sprites.hpp"
#include "gfx/text.hpp"
#include "gfx/ui.hpp"
#include "render/renderer.hpp"

namespace qlm::app {

struct Graphics {
  render::Renderer renderer;
  Sprites sprites{};
  RedrawCache redraw{};
  // The world view's soft shadow disc, packed on first use and kept for the run.
  std::optional<render::SpriteRect> shadow{};
  data::Definitions definitions{};
  FontPair fonts{};
  GlyphCache glyphs{};

  // The interface's drawing context for one frame.
  UiCtx ui() { return UiCtx{renderer, sprites, definitions, redraw, fonts, glyphs}; }
  // The frame driver's call at the start of each frame: what this frame may spend on new pictures
  // and new glyphs.
  void open_frame_budgets() {
    redraw.open_frame_budget(kFramePicturePixels);
    glyphs.open_frame_budget(kFrameGlyphPixels);
  }
};

// The start-up's outcome as the event loop receives it: the graphics state or the failure's text.
using StartupResult = base::Result<std::unique_ptr<Graphics>>;

using AssetLocator = std::function<base::Result<assets::AssetSource, assets::AssetError>()>;

// What the graphics start-up reads before it needs the renderer: the assets found, their manifest,
// the sheets decoded, the definitions and the fonts. Each part keeps its own outcome, so that the
// start-up reports the first failure in the same order whichever thread read them.
struct ReadAssets {
  std::optional<base::Error> not_found;        // finding the assets
  std::optional<base::Error> manifest_failed;  // reading or parsing their manifest
  assets::AssetSource source;
  assets::Manifest manifest;
  DecodedSheets sheets;
  base::Result<data::Definitions> definitions = data::Definitions{};
  std::optional<base::Error> font_failed;  // reading a font's file
  base::Result<FontPair> fonts = FontPair{};
  std::chrono::steady_clock::duration load_time{};  // reading the sheets, definitions and fonts
};
ReadAssets read_assets(const AssetLocator& locate = assets::locate_assets);

// Everything after the renderer: packs the sheets read, and builds the graphics state. Logs
// "assets: …", the sheets' timing line and "loaded {} sheets ({} atlas pages), {} grounds, {}
// objects in {} ms". The first failure is the result and nothing is kept.
StartupResult start_graphics(render::Renderer renderer, ReadAssets read);
// The same after read_assets(locate).
StartupResult start_graphics(render::Renderer renderer, const AssetLocator& locate = assets::locate_assets);

// The assets read on a thread of their own while the window system, the window and the renderer
// start; the graphics start-up takes them.
class AssetsAhead {
 public:
  AssetsAhead();  // none started: take() reads on its caller's thread
  AssetsAhead(AssetsAhead&&) noexcept;
  AssetsAhead& operator=(AssetsAhead&&) noexcept;
  ~AssetsAhead();  // waits for the reading

  static AssetsAhead start(AssetLocator locate = assets::locate_assets);
  // Waits for the reading started, or reads now with `locate` when none was.
  ReadAssets take(const AssetLocator& locate = assets::locate_assets);

  struct Reading;

 private:
  std::unique_ptr<Reading> reading_;
};

}  // namespace qlm::app

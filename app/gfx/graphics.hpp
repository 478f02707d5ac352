#pragma once
// The graphics state and its start-up: the renderer with the sheets packed into its atlas, the
// game definitions, the two fonts and the caches that drawing fills later. Built once, when the
// window is first created, and kept by the application for the rest of the run.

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
#include "view/ground_cache.hpp"  // the world view's cache; it starts empty and only the world view fills it

namespace qlm::app {

struct Graphics {
  render::Renderer renderer;
  Sprites sprites{};
  GroundTileCache ground_tiles{};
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

// Everything after the renderer: finds the assets, reads the manifest, loads the sheets, the
// definitions and the fonts, and builds the graphics state. Logs "assets: …", the sheets' timing
// line and "loaded {} sheets ({} atlas pages), {} grounds, {} objects in {} ms". The first
// failure is the result and nothing is kept.
StartupResult start_graphics(render::Renderer renderer, const AssetLocator& locate = assets::locate_assets);

}  // namespace qlm::app

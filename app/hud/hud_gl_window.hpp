#pragma once
// The one window of the interface's pixel tests: SDL's video cannot be opened again in a process
// once it was shut down, so every test of the executable draws into this one.

#include "gfx/graphics.hpp"
#include "render/gl_test_window.hpp"

namespace qlm::app::testing {

inline constexpr uint32_t kGlWidth = 640, kGlHeight = 480;

inline render::testing::GlTestWindow& hud_gl_window() {
  static render::testing::GlTestWindow window(kGlWidth, kGlHeight);
  return window;
}

// The graphics state over the window with the project's own assets; an error text when it fails.
inline StartupResult start_hud_gl_graphics() {
  auto renderer = hud_gl_window().make_renderer();
  if (!renderer) return base::Error{"no renderer"};
  const assets::AssetSource source(QLM_SOURCE_DIR "/assets/manifest.json", QLM_SOURCE_DIR "/assets");
  return start_graphics(std::move(*renderer), [&] { return source; });
}

}  // namespace qlm::app::testing

#pragma once
// Test support: whether a frame recorded on the null device drew a given text. The text is drawn
// alone through the same glyph cache and its glyph quads in the text's colour are looked for, in
// order, among the frame's.

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "gfx/text.hpp"
#include "gfx/ui.hpp"
#include "render/renderer.hpp"

namespace qlm::app::testing {

// The atlas rectangles of the glyph quads drawn in `colour`, in the order drawn.
inline std::vector<std::array<float, 4>> glyphs_in(const render::Renderer& r,
                                                   std::span<const render::Instance> drawn, uint32_t colour) {
  const auto rgba = render::colour_rgba(colour);
  const float page = static_cast<float>(r.page_size);
  std::vector<std::array<float, 4>> out;
  for (const render::Instance& i : drawn) {
    const bool white = i.uv[0] == r.white.x / page && i.uv[1] == r.white.y / page;
    if (!white && std::equal(rgba.begin(), rgba.begin() + 3, i.mul.begin())) out.push_back(i.uv);
  }
  return out;
}

// Whether `frame` (instances copied from a finished frame) holds `text` drawn at pixel size `px`
// in `font` and `colour`. Starts a new frame on the context's renderer.
inline bool frame_shows(UiCtx& ui, std::span<const render::Instance> frame, std::string_view text, float px,
                        uint8_t font, uint32_t colour) {
  const std::vector<std::array<float, 4>> drawn = glyphs_in(ui.renderer, frame, colour);
  ui.renderer.begin_frame();
  draw_shadowed_text(ui, text, 0, 0, px, font, colour);
  const std::vector<render::Instance> reference(ui.renderer.instances.begin(), ui.renderer.instances.end());
  const std::vector<std::array<float, 4>> alone = glyphs_in(ui.renderer, reference, colour);
  return !alone.empty() && std::search(drawn.begin(), drawn.end(), alone.begin(), alone.end()) != drawn.end();
}

}  // namespace qlm::app::testing

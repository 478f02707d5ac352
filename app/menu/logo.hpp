#pragma once
// The game's title in 5 × 7 block letters: a shadow, an orange rim and a golden face.

#include <cstdint>
#include <string_view>

namespace qlm::render {
struct Renderer;
}

namespace qlm::app {

// The title's width in cells: six per character, less the gap after the last.
float logo_width_cells(std::string_view title);

// Draws the title centred on centre_x with its top at top_y; cell is rounded to a whole size of
// at least 1. Only A to Z (after upper-casing) are drawn; other characters leave their place
// empty. Returns the letters' height, 9 cells.
float draw_logo(render::Renderer& renderer, float centre_x, float top_y, float cell);

}  // namespace qlm::app

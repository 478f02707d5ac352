/*
 * Decodes the game title into code points, looks each one up in a table of letter shapes and
 * paints the filled cells as squares, in three passes at different heights. A caller can size a
 * cell by dividing its width by logo_width_cells and then hand that to draw_logo. Both count six
 * cells per code point less one, so they must change together or the measured and the drawn width
 * drift apart.
 */
#include "menu/logo.hpp"

#include "base/utf8.hpp"
#include "gfx/game_title.hpp"
#include "render/renderer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace qlm::app {
namespace {

using Letter = std::array<const char*, 7>;

// Seven rows of five cells, top row first; '#' filled.
constexpr std::array<Letter, 26> kLetters{{
    {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},  // A
    {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."},  // B
    {".####", "#....", "#....", "#....", "#....", "#....", ".####"},  // C
    {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."},  // D
    {"#####", "#....", "#....", "####.", "#....", "#....", "#####"},  // E
    {"#####", "#....", "#....", "####.", "#....", "#....", "#...."},  // F
    {".####", "#....", "#....", "#.###", "#...#", "#...#", ".###."},  // G
    {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},  // H
    {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"},  // I
    {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."},  // J
    {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"},  // K
    {"#....", "#....", "#....", "#....", "#....", "#....", "#####"},  // L
    {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"},  // M
    {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"},  // N
    {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},  // O
    {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."},  // P
    {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"},  // Q
    {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"},  // R
    {".####", "#....", "#....", ".###.", "....#", "....#", "####."},  // S
    {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."},  // T
    {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},  // U
    {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."},  // V
    {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"},  // W
    {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"},  // X
    {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."},  // Y
    {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"},  // Z
}};

// Decodes UTF-8 so that a multi-byte character takes one place, as in logo_width_cells.
// next_code_point moves `at` forward, so the loop has no step of its own. Only a to z are raised.
std::vector<char32_t> upper_chars(std::string_view title) {
  std::vector<char32_t> chars;
  for (size_t at = 0; at < title.size();) {
    char32_t c = base::next_code_point(title, at);
    if (c >= U'a' && c <= U'z') c -= U'a' - U'A';
    chars.push_back(c);
  }
  return chars;
}

}  // namespace

float logo_width_cells(std::string_view title) {
  return 6.0f * static_cast<float>(base::code_point_count(title)) - 1;
}

float draw_logo(render::Renderer& renderer, float centre_x, float top_y, float cell) {
  cell = std::max(std::round(cell), 1.0f);
  const std::vector<char32_t> chars = upper_chars(kGameTitle);
  const auto n = static_cast<float>(chars.size());
  // The last letter has no gap after it, hence the `- cell`. Four characters at cell 3 span 6 * 3
  // * 4 - 3 = 69, so centre_x 100 gives 65.5, rounded to 66.
  const float x0 = std::round(centre_x - (6 * cell * n - cell) / 2);
  struct Pass {
    float offset;
    float alpha;
  };
  // Back to front: each pass sits one cell higher and paints over the one before. A filled cell of
  // row 6 puts its shadow on row 8, its rim on row 7 and its face on row 6, which is why the
  // height is 9 cells and not 7.
  for (const Pass pass : {Pass{2, 0.6f}, Pass{1, 1}, Pass{0, 1}}) {
    for (size_t j = 0; j < chars.size(); ++j) {
      // Keeps the table index within 0 to 25. j still counts a skipped character, so a space
      // leaves six cells free.
      if (chars[j] < U'A' || chars[j] > U'Z') continue;
      const Letter& letter = kLetters[chars[j] - U'A'];
      const float left = x0 + 6 * cell * static_cast<float>(j);
      for (int row = 0; row < 7; ++row) {
        uint32_t colour = 0x08060F;  // shadow
        if (pass.offset == 1) colour = 0xC2410C;  // rim
        if (pass.offset == 0) colour = row < 2 ? 0xFFE27A : 0xFFC65C;  // face
        for (int col = 0; col < 5; ++col) {
          if (letter[row][col] != '#') continue;
          renderer.fill_rect(left + static_cast<float>(col) * cell,
                             top_y + (static_cast<float>(row) + pass.offset) * cell, cell, cell, colour, pass.alpha);
        }
      }
    }
  }
  return 9 * cell;
}

}  // namespace qlm::app

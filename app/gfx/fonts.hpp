#pragma once
// The two fonts of the interface (0 regular, 1 bold), read from TrueType/OpenType bytes. A font
// gives its unscaled metrics in font units (y up) and rasterises a glyph's outline, mapped into a
// pixel grid, into coverage values. FreeType stays inside fonts.cpp.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace qlm::app {

struct OutlineBox {
  double x_min = 0, y_min = 0, x_max = 0, y_max = 0;  // font units, y up
};

class Font {
 public:
  // Face 0 of the bytes; none when they are not a font.
  static std::unique_ptr<Font> parse(std::vector<uint8_t> bytes);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  double units_per_em() const;  // 1000 when the font gives none
  double ascent() const;
  double descent() const;  // negative below the baseline
  // Glyph 0 (the missing-glyph shape) when the font lacks the character.
  uint32_t glyph_id(char32_t ch) const;
  double advance(uint32_t glyph) const;
  // The outline's box; none without an outline or with an empty box.
  std::optional<OutlineBox> outline_box(uint32_t glyph) const;
  // Coverage (0..1) of a width × height grid, row by row from the top, with the outline's points
  // mapped by x' = x × k − left, y' = −(y × k) − top.
  std::vector<float> rasterize(uint32_t glyph, double k, double left, double top, uint32_t width,
                               uint32_t height) const;

 private:
  struct Impl;
  explicit Font(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Index 0 the regular font, index 1 the bold one; shared and read-only.
struct FontPair {
  std::array<std::shared_ptr<const Font>, 2> fonts;
  const Font& operator[](uint8_t index) const { return *fonts[index == 0 ? 0 : 1]; }
};

// Fails with "InvalidFont" when either byte list is not a font, after the file's name when given
// ("fonts/x.ttf: InvalidFont").
base::Result<FontPair> load_fonts(std::vector<uint8_t> regular, std::vector<uint8_t> bold,
                                  std::string_view regular_file = {}, std::string_view bold_file = {});

// The font's scale at whole pixel size px: (ascent − descent) × px ÷ upem ÷ (ascent − descent).
double font_scale(const Font& font, uint32_t px);

}  // namespace qlm::app

/*
 * Wraps FreeType so that callers see metrics in font units and coverage grids. Parsing opens the
 * library and one face over bytes that the font owns, and the box and coverage methods both load a
 * glyph's unscaled outline through Impl. Scaling is left to the caller, who passes the factor, for
 * instance from font_scale, to rasterize. The glyph slot of the face is shared by these calls, so
 * an outline is good until the next load.
 */
#include "gfx/fonts.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_BITMAP_H

#include <cmath>

#include <fmt/format.h>

namespace qlm::app {

struct Font::Impl {
  std::vector<uint8_t> bytes;  // FreeType reads the face from them for its whole life
  FT_Library library = nullptr;
  FT_Face face = nullptr;

  // The face goes first, since closing the library also frees the faces it still holds. The bytes
  // outlive both, because members are destroyed after this body. Null checks let parse drop a
  // half-built Impl.
  ~Impl() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
  // Loads the glyph's outline in font units; null without one.
  const FT_Outline* load_outline(uint32_t glyph) const {
    // The pointer leads into the face's glyph slot, which the next load overwrites even though
    // this method is const. A glyph without points, such as a space, counts as having no outline.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return nullptr;
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->glyph->outline.n_points == 0) return nullptr;
    return &face->glyph->outline;
  }
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because the unique_ptr needs the complete Impl to delete it.
Font::~Font() = default;

std::unique_ptr<Font> Font::parse(std::vector<uint8_t> bytes) {
  auto impl = std::make_unique<Impl>();
  // The bytes are moved in before the face is opened, since the face keeps pointing at them.
  impl->bytes = std::move(bytes);
  if (FT_Init_FreeType(&impl->library) != 0) return nullptr;
  if (FT_New_Memory_Face(impl->library, impl->bytes.data(), static_cast<FT_Long>(impl->bytes.size()), 0,
                         &impl->face) != 0) {
    impl->face = nullptr;
    return nullptr;
  }
  if (!FT_IS_SCALABLE(impl->face)) return nullptr;  // bitmap-only faces have no outlines
  // The constructor is private, so make_unique can't be used.
  return std::unique_ptr<Font>(new Font(std::move(impl)));
}

double Font::units_per_em() const { return impl_->face->units_per_EM != 0 ? impl_->face->units_per_EM : 1000.0; }
double Font::ascent() const { return impl_->face->ascender; }
double Font::descent() const { return impl_->face->descender; }

uint32_t Font::glyph_id(char32_t ch) const { return FT_Get_Char_Index(impl_->face, ch); }

double Font::advance(uint32_t glyph) const {
  FT_Fixed advance = 0;
  // With FT_LOAD_NO_SCALE the advance comes in font units instead of 16.16 pixels. A failure gives
  // 0.
  if (FT_Get_Advance(impl_->face, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
  return static_cast<double>(advance);
}

std::optional<OutlineBox> Font::outline_box(uint32_t glyph) const {
  const FT_Outline* outline = impl_->load_outline(glyph);
  if (!outline) return std::nullopt;
  FT_BBox box;
  // The control box encloses the curves' control points too, so it can be larger than the visible
  // shape but never cuts it.
  FT_Outline_Get_CBox(outline, &box);
  if (box.xMin >= box.xMax || box.yMin >= box.yMax) return std::nullopt;
  return OutlineBox{static_cast<double>(box.xMin), static_cast<double>(box.yMin), static_cast<double>(box.xMax),
                    static_cast<double>(box.yMax)};
}

std::vector<float> Font::rasterize(uint32_t glyph, double k, double left, double top, uint32_t width,
                                   uint32_t height) const {
  std::vector<float> coverage(size_t{width} * height, 0.0f);
  const FT_Outline* source = impl_->load_outline(glyph);
  if (!source || width == 0 || height == 0) return coverage;

  FT_Outline mapped;
  // The points are changed below, so they are copied out of the glyph slot first.
  if (FT_Outline_New(impl_->library, source->n_points, source->n_contours, &mapped) != 0) return coverage;
  FT_Outline_Copy(source, &mapped);
  // Into the grid, y down, then into FreeType's bitmap space (26.6, y up from the bottom row).
  for (int i = 0; i < mapped.n_points; ++i) {
    const double x = static_cast<double>(mapped.points[i].x) * k - left;
    // The y axis is flipped twice: down for the grid here, then up again for FreeType. With k
    // 0.01, top -7 and height 8, a point at 700 gets y 0, the grid's top edge, and is stored as 8
    // × 64 = 512.
    const double y = -(static_cast<double>(mapped.points[i].y) * k) - top;
    mapped.points[i].x = std::lround(x * 64.0);
    mapped.points[i].y = std::lround((static_cast<double>(height) - y) * 64.0);
  }
  std::vector<uint8_t> grey(size_t{width} * height, 0);
  FT_Bitmap bitmap;
  FT_Bitmap_Init(&bitmap);
  bitmap.rows = height;
  bitmap.width = width;
  // A positive pitch puts the top row first in the buffer, which is the row order promised to
  // callers.
  bitmap.pitch = static_cast<int>(width);
  bitmap.buffer = grey.data();
  bitmap.num_grays = 256;
  bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
  FT_Outline_Get_Bitmap(impl_->library, &mapped, &bitmap);
  FT_Outline_Done(impl_->library, &mapped);
  for (size_t i = 0; i < grey.size(); ++i) coverage[i] = static_cast<float>(grey[i]) / 255.0f;
  return coverage;
}

namespace {

base::Error invalid_font(std::string_view file) {
  if (file.empty()) return base::Error{"InvalidFont"};
  return base::Error{fmt::format("{}: InvalidFont", file)};
}

}  // namespace

base::Result<FontPair> load_fonts(std::vector<uint8_t> regular, std::vector<uint8_t> bold,
                                  std::string_view regular_file, std::string_view bold_file) {
  // The regular font is parsed first, so its file is the one named when both are bad.
  std::shared_ptr<const Font> r = Font::parse(std::move(regular));
  if (!r) return invalid_font(regular_file);
  std::shared_ptr<const Font> b = Font::parse(std::move(bold));
  if (!b) return invalid_font(bold_file);
  return FontPair{{std::move(r), std::move(b)}};
}

double font_scale(const Font& font, uint32_t px) {
  const double height = font.ascent() - font.descent();
  // Without height the division below would be 0 / 0. For ascent 1900, descent -500, 2048 units
  // and 14 pixels, s is 16.40625 and the result 0.0068359375, equal to 14 / 2048.
  if (height == 0) return px / font.units_per_em();
  const double s = height * px / font.units_per_em();
  return s / height;
}

}  // namespace qlm::app

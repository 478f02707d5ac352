#pragma once
// What the world view writes over the world: condition icons above drawn objects, health bars,
// floating texts, speech balloons, and names with the rank star of other players. The layout
// maths is pure; the painters take screen points and push through the text and shape helpers.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "world/condition.hpp"

namespace qlm::render {
struct Renderer;
}

namespace qlm::app {

struct Sprites;
struct FontPair;
struct GlyphCache;
struct RedrawCache;
struct NameLabel;

// ---- Layout maths --------------------------------------------------------------------------

// The scale of condition icons: round(1.5 × s) as an unsigned count (saturating), at least 1.
uint32_t condition_icon_scale(float s);
// Where icon i of a row of k icons of width w (n the icon scale) lands, centred on anchor x.
float condition_icon_left(float anchor_x, uint32_t k, uint32_t i, uint32_t n, uint32_t w);

// 0xE01010 below a fifth, 0xFF8010 below a half, 0x10FF00 from a half on.
uint32_t health_bar_colour(float ratio);

struct BarRect {
  float x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const BarRect&, const BarRect&) = default;
};
struct HealthBar {
  BarRect back;
  std::optional<BarRect> fill;
  uint32_t fill_colour = 0;
};
// The bar under a foot point (x, y) for hit points hp of max; `player` for definitions with the
// Player flag (a monster's max grows to its hp), `other_player` hangs it lower, below the name.
HealthBar health_bar(int32_t hp, int32_t max, bool player, bool other_player, float x, float y, float s);

inline constexpr uint32_t kManyStarsColour = 0x00FF50;
// The rank star's colour: bands of `playable_classes` stars, held to 0..4; above 99 stars green.
uint32_t rank_star_colour(int32_t stars, size_t playable_classes);

// Greedy line joining at spaces: a word goes on the last line when the joined line fits `wrap`;
// a word wider than `wrap` is broken between characters into lines that fit (one character at
// least each), its last piece open to the words after it. Always at least one (possibly empty) line.
std::vector<std::string> balloon_lines(std::string_view text, float wrap,
                                       const std::function<float(std::string_view)>& width);

struct BalloonBody {
  float x = 0, y = 0, w = 0, h = 0;
  float line_height = 0;
  float font_size = 0;
};
// The body of a balloon of `lines` lines, the widest `widest` pixels, over an object drawn at
// (x, y) of size percent `size` (none: 100).
BalloonBody balloon_body(float x, float y, std::optional<int32_t> size, float widest, size_t lines, float s);

// The name's colour for another player, by what it shares with the player's own object.
struct NameRelation {
  bool same_group = false;
  bool same_guild = false;
  bool gold = false;
};
uint32_t other_player_name_colour(const NameRelation& relation);

// ---- Painters ------------------------------------------------------------------------------

// Fills the rectangle with its four corners cut off by g, as a fan of six triangles.
void fill_bevelled_rect(render::Renderer& renderer, float x, float y, float w, float h, float g, uint32_t colour,
                        float alpha);

struct LabelPainter {
  render::Renderer& renderer;
  const Sprites& sprites;
  const FontPair& fonts;
  GlyphCache& glyphs;
  RedrawCache& redraw;
  float s = 1;       // the world's design-pixel scale, T ÷ 50
  int32_t now = 0;   // ms, animates icons and emotes

  // The icon row of the conditions, centred above the anchor. Nothing under Paused.
  void condition_icons(uint64_t conditions, float anchor_x, float anchor_y);
  void health_bar(const HealthBar& bar);
  // A text rising from 55 design pixels above the foot point, 40 per second of its age.
  void floating_text(std::string_view text, uint32_t colour, float x, float y, int32_t start);
  // A balloon with its tail pointing at the object standing at (x, y).
  struct Balloon {
    std::string_view text;
    uint32_t fill = 0, border = 0, text_colour = 0;
  };
  void speech_balloon(const Balloon& balloon, float x, float y, std::optional<int32_t> size);
  // The font size of names, and a name's width at it.
  float name_size() const;
  float name_width(std::string_view name);
  // The name below the foot point, centred on x; other players get the rank star in front of it.
  void name(NameLabel& label, float x, float y);
};

}  // namespace qlm::app

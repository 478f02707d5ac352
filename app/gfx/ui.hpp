#pragma once
// The interface's drawing context and its vector shapes: rounded rectangles with a vertical
// gradient, window panels, buttons, item slots, text-field frames, stars and star badges, all as
// coloured triangles over the atlas's white block, drawn in call order.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "render/frame_lists.hpp"

namespace qlm::assets {
struct RgbaImage;
}
namespace qlm::render {
struct Renderer;
}
namespace qlm::data {
struct Definitions;
}

namespace qlm::app {

struct Sprites;
struct RedrawCache;
struct FontPair;
struct GlyphCache;

// What the interface drawing of one frame reaches the graphics state through; owns nothing.
struct UiCtx {
  render::Renderer& renderer;
  const Sprites& sprites;
  const data::Definitions& definitions;
  RedrawCache& redraw;
  const FontPair& fonts;
  GlyphCache& glyphs;

  // The width of the text in the regular font at the whole pixel size of `size`, whatever font
  // it is drawn in. Makes missing glyphs as it goes.
  float text_width(std::string_view text, float size);
};

struct UiRect {
  float x = 0, y = 0, w = 0, h = 0;
  bool operator==(const UiRect&) const = default;
};

// What a press lands on, as a screen names it: an identity that holds from frame to frame while
// the thing stays, and whether pressing it again at once means doing it again (steppers, pages,
// toggles, text fields, item slots) rather than a second buy, delete or departure.
struct PressTarget {
  enum class Screen : uint8_t { Menu, Market, NpcPanel, SidePanel, World };
  Screen screen = Screen::Menu;
  uint16_t kind = 0;      // the screen's own kind of thing pressed
  uint64_t argument = 0;  // which one: an offer, a character, a slot
  bool repeatable = false;
  bool operator==(const PressTarget&) const = default;
};

// The double-click rule of every screen. A press that the system counts as a later click of a
// double click belongs to the press that began it: it acts only on the target that press landed
// on, and only when that target is repeatable. Whatever the first press moved under the pointer
// (the next offer, a character's card) is never acted on. A press that begins a click always acts.
struct PressChain {
  std::optional<PressTarget> first;  // what the press that began the click landed on

  // Whether the press acts, given what it would act on; a beginning press is remembered.
  bool admits(bool repeat, const std::optional<PressTarget>& target);
};

// A text size of `n` design pixels at the UI scale `s`, whole pixels and never below 9.
inline float ui_text_px(float n, float s) { return std::max(std::round(n * s), 9.0f); }

// Colour steps, per channel: toward white by k, and scaled by k (capped at 255).
uint32_t toward_white(uint32_t colour, float k);
uint32_t scaled(uint32_t colour, float k);

void draw_rounded_rect(render::Renderer& renderer, UiRect rect, float radius, uint32_t top, float top_alpha,
                       uint32_t bottom, float bottom_alpha);
// Six layers of soft shadow, largest first: each grows by spread × m ÷ 6 and drops by 0.35 × spread.
// With `covered`, the layers leave out that rectangle, which what is drawn next hides.
void draw_soft_shadow(render::Renderer& renderer, UiRect rect, float radius, float spread, float alpha,
                      std::optional<UiRect> covered = std::nullopt);
// What of `rect` a window panel drawn there hides (its bodies are nearly opaque): so much need not
// be drawn beneath it.
UiRect window_panel_cover(UiRect rect, float s);
// What an opaque rounded rectangle hides: the rectangle inside it clear of its rounded corners.
UiRect rounded_rect_cover(UiRect rect, float radius);
void draw_window_panel(render::Renderer& renderer, UiRect rect, float s);
// A fill of `rect` that leaves out `hole`.
void fill_rect_around(render::Renderer& renderer, UiRect rect, UiRect hole, uint32_t colour, float alpha);
// Styles: 0 orange with a dark label, 1 violet, 2 red (both with light labels).
void draw_button(UiCtx& ui, UiRect rect, std::string_view label, uint8_t style, bool hovered, float s);
void draw_slot(render::Renderer& renderer, UiRect rect, std::optional<uint32_t> tint, bool highlighted, float s);
void draw_field_frame(render::Renderer& renderer, UiRect rect, bool focused, float s);
void draw_star(render::Renderer& renderer, float cx, float cy, float radius, uint32_t colour);
void draw_star_badge(render::Renderer& renderer, float cx, float cy, float s, uint32_t colour);
// One shape of the star badge at scale `s`, white where the shape covers a pixel's centre and
// clear elsewhere, on a square canvas centred on the badge: its disc, or its star.
assets::RgbaImage star_badge_mask(float s, bool star);

}  // namespace qlm::app

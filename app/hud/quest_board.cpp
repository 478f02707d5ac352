/*
 * Draws the indicators over the world view straight from its arguments each time, keeping no state
 * between calls. The quest part starts in draw_quest_damage_board, which turns a target id into an
 * object, its definition and its maximum hit points, and hands these to the bar and the arrow. The
 * bar gets its text from pure helpers that work out percentages, colours and leaderboard lines
 * without drawing, so tests can call them directly. Later shapes cover earlier ones, so shadows
 * and backgrounds come before fills and text. Positions and sizes grow with the UI scale `s`.
 */
#include "hud/quest_board.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/decimal_text.hpp"
#include "data/definitions.hpp"
#include "gfx/lookups.hpp"
#include "gfx/redraw.hpp"
#include "gfx/text.hpp"
#include "gfx/ui.hpp"
#include "gfx/ui_colours.hpp"
#include "hud/side_panel_model.hpp"
#include "hud/stat_types.hpp"
#include "render/renderer.hpp"
#include "session/playable_classes.hpp"
#include "view/camera.hpp"
#include "view/world_labels.hpp"
#include "world/world.hpp"

namespace qlm::app {
namespace {


// Measured with the same size and the same final 1 that callers give draw_shadowed_text, so text
// placed by this width ends where expected.
float bold_width(UiCtx& ui, std::string_view text, float size) {
  return text_advance(ui.glyphs, ui.fonts, ui.renderer, text, pixel_size(size), 1);
}

// A redrawn sprite at its pixel size times `factor`, top-left at (x, y).
void push_scaled(render::Renderer& renderer, const RedrawnSprite& sprite, float x, float y, float factor) {
  const float w = static_cast<float>(sprite.width) * factor, h = static_cast<float>(sprite.height) * factor;
  renderer.push_sprite(sprite.rect, {0, 0, 1, 1}, render::QuadTransform{{x, y}, {w, 0, 0, h}},
                       render::ColourTransform{}, render::SpriteFilter::None);
}

// The first frame of the definition's texture, redrawn plain at `size`; not found without one.
RedrawnSprite first_frame(UiCtx& ui, const data::ObjectDef& def, int32_t size) {
  // Without a texture region the default sprite is returned, and callers test `found` before using
  // its size.
  const auto region = first_texture_region(ui.sprites, def.texture);
  if (!region) return {};
  return redraw_texture(ui.redraw, ui.sprites, ui.renderer, *region, false, size, std::nullopt, false);
}

// Each colour is a disc with a bar to its right and a small tooth below the bar, on a dark
// backing. The step of 26·s is wider than the 24·s backing, so neighbours stay 2·s apart: at scale
// 1 the first two backings span 9 to 33 and 35 to 59.
void draw_colour_chips(render::Renderer& renderer, std::span<const uint32_t> colours, float s) {
  for (size_t j = 0; j < colours.size(); ++j) {
    const uint32_t c = colours[j];
    const float x0 = 12 * s + 26 * s * static_cast<float>(j);
    draw_rounded_rect(renderer, {x0 - 3 * s, 9 * s, 24 * s, 24 * s}, 6 * s, 0, 0.45f, 0, 0.45f);
    draw_rounded_rect(renderer, {x0, 16 * s, 10 * s, 10 * s}, 5 * s, c, 1, c, 1);
    draw_rounded_rect(renderer, {x0 + 8 * s, 19 * s, 10 * s, 4 * s}, 1, c, 1, c, 1);
    draw_rounded_rect(renderer, {x0 + 14 * s, 23 * s, 3 * s, 4 * s}, 1, c, 1, c, 1);
  }
}

// Needs `maximum` of at least 1, because the fill divides by it; draw_quest_damage_board checks
// that first. Everything is placed relative to the bar, whose middle lies 20·s right of the middle
// of the world area: with panel_x 800 and scale 1 it spans 260 to 580.
void draw_target_bar(UiCtx& ui, const QuestBoardInput& in, const world::WorldObject& target,
                     const data::ObjectDef& def, int32_t maximum) {
  render::Renderer& renderer = ui.renderer;
  const float s = in.layout.ui;
  const float bw = 320 * s, bh = 20 * s;
  const float x = (in.layout.panel_x - 320 * s) * 0.5f + 20 * s, y = 26 * s;
  // A target without the stat counts as 0, which leaves the trough empty and shows "0 / maximum".
  const int32_t hp = target.stat_int(world::stat::kHitPoints).value_or(0);

  draw_soft_shadow(renderer, {x, y, bw, bh}, 6 * s, 8 * s, 0.093333334f,
                   rounded_rect_cover({x, y, bw, bh}, 6 * s));
  draw_rounded_rect(renderer, {x, y, bw, bh}, 6 * s, 0x44365F, 1, 0x332947, 1);
  // The border never gets thinner than 1, even at scales below 1. The inner corner radius shrinks
  // by the same amount and is held at 0 so it can't turn negative.
  const float b = std::max(s, 1.0f);
  draw_rounded_rect(renderer, {x + b, y + b, bw - 2 * b, bh - 2 * b}, std::max(6 * s - b, 0.0f), 0x08060F,
                    0.9f, 0x211F27, 0.9f);
  // Hit points outside 0 to the maximum would otherwise push the fill past the frame or give it a
  // negative width. At scale 1, 250 of 500 gives 0.5 and a fill 159 wide out of 318.
  const float f = std::clamp(static_cast<float>(hp) / static_cast<float>(maximum), 0.0f, 1.0f);
  if (f > 0) {
    const uint32_t c = quest_fill_colour(f);
    draw_rounded_rect(renderer, {x + s, y + s, (bw - 2 * s) * f, bh - 2 * s}, 5 * s, toward_white(c, 0.25f),
                      1, scaled(c, 0.8f), 1);
  }
  // Centres on the bar, not on the window, so the text follows the bar's shift to the right.
  const auto centred = [&](std::string_view text, float top, float size, uint32_t colour) {
    draw_shadowed_text(ui, text, x + (bw - bold_width(ui, text, size)) / 2, top, size, 1, colour);
  };
  const float hp_px = ui_text_px(12, s);
  centred(fmt::format("{} / {}", hp, maximum), y + (bh - 1.22f * hp_px) / 2, hp_px, ui_colour::kMainText);
  const std::string_view name = target.name().value_or("");
  const float name_px = ui_text_px(13, s);
  // An absent name and an empty one both fall back to the definition's display id.
  centred(name.empty() ? std::string_view(def.display_id) : name, y - 1.35f * name_px, name_px, ui_colour::kAccentHover);

  const world::WorldObject* player = in.world.player();
  // Without a player the name is empty, so no row with a real name is highlighted as the player's
  // own.
  const std::string_view own_name = player ? player->name().value_or("") : std::string_view();
  const std::vector<LeaderLine> lines = leaderboard_lines(target.id, maximum, own_name, in.tally, in.report);
  if (!lines.empty()) {
    const float p = ui_text_px(11, s);
    float widest = 0;
    // The shared backing is sized by the widest line, so all lines are measured before any is
    // drawn. The 8·s added on both sides keeps that line off the edges.
    for (const LeaderLine& line : lines) widest = std::max(widest, bold_width(ui, line.text, p));
    const float top = y + bh + 3 * s;
    draw_rounded_rect(renderer,
                      {x + (bw - widest) / 2 - 8 * s, top, widest + 16 * s,
                       4 * s + static_cast<float>(lines.size()) * 1.35f * p},
                      8 * s, 0, 0.5f, 0, 0.5f);
    for (size_t i = 0; i < lines.size(); ++i)
      centred(lines[i].text, top + 2 * s + static_cast<float>(i) * 1.35f * p + 0.05f * p, p, lines[i].colour);
  }

  const RedrawnSprite portrait = first_frame(ui, def, 60);
  if (portrait.found) {
    const float w = static_cast<float>(portrait.width) * s, h = static_cast<float>(portrait.height) * s;
    // The sprite is redrawn at a fixed 60 and stretched by `s` here. Its right edge stays 2·s left
    // of the bar whatever its width, and it is centred vertically on the bar's middle, 10·s below
    // `y`.
    push_scaled(renderer, portrait, x - 2 * s - w, y + 10 * s - h / 2, s);
  }
}

// Works by shrinking the line from the camera's screen centre to the target until it ends on the
// border of an inset rectangle. The arrow is anchored at that end and points along the line.
void draw_target_arrow(UiCtx& ui, const QuestBoardInput& in, const world::WorldObject& target,
                       const data::ObjectDef& def) {
  const float s = in.layout.ui;
  const ScreenPoint p = world_to_screen(in.camera, target.x, target.y);
  const double left = 26 * s, right = in.layout.panel_x - 26 * s;
  const double top = 86 * s, bottom = in.layout.height - 26 * s;
  // Targets on the border count as visible, so the arrow appears only once the point is strictly
  // outside.
  if (p.x >= left && p.x <= right && p.y >= top && p.y <= bottom) return;
  const double cx = in.camera.screen_x, cy = in.camera.screen_y;
  const double dx = p.x - cx, dy = p.y - cy;
  // `t` is the fraction of the line that still fits, and the nearest border wins. A zero `dx` or
  // `dy` skips its axis, which avoids dividing by zero. For a centre at y 350, a bottom of 674 and
  // a target 648 below, t is 324 / 648 = 0.5 and the anchor lands at y 674.
  double t = 1;
  if (dx > 0) t = std::min(t, (right - cx) / dx);
  if (dx < 0) t = std::min(t, (left - cx) / dx);
  if (dy > 0) t = std::min(t, (bottom - cy) / dy);
  if (dy < 0) t = std::min(t, (top - cy) / dy);
  const double ax = cx + t * dx, ay = cy + t * dy;
  const double theta = std::atan2(dy, dx);
  const double c = std::cos(theta), sn = std::sin(theta);
  const auto triangle = [&](double tip, double half_base, uint32_t colour) {
    const auto pt = [](double x, double y) {
      return render::Point{static_cast<float>(x), static_cast<float>(y)};
    };
    // The tip lies ahead of the anchor and the two base corners lie at right angles to it.
    // Pointing straight down, cos is 0 and sin is 1, so the corners are `half_base`·s left and
    // right of the anchor.
    const std::array<render::Point, 3> points{pt(ax + tip * s * c, ay + tip * s * sn),
                                              pt(ax - half_base * s * sn, ay + half_base * s * c),
                                              pt(ax + half_base * s * sn, ay - half_base * s * c)};
    const auto rgba = render::colour_rgba(colour);
    // All three corners use the same texture point, so the look comes from the vertex colours
    // alone.
    static constexpr std::array<render::Point, 3> kMiddle{{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}};
    ui.renderer.push_triangle(ui.renderer.white, points, kMiddle, {rgba, rgba, rgba}, false);
  };
  // The larger dark triangle must come first; the smaller one then covers all but a rim along the
  // two slanted sides.
  triangle(16, 11, 0x5A1010);
  triangle(13, 8.5, 0xF98441);
  const RedrawnSprite icon = first_frame(ui, def, 50);
  if (icon.found) {
    const float w = static_cast<float>(icon.width) * s, h = static_cast<float>(icon.height) * s;
    // Steps back from the anchor against the arrow's direction, which puts the icon on the inner
    // side.
    push_scaled(ui.renderer, icon, static_cast<float>(ax - 26 * s * c) - w / 2,
                static_cast<float>(ay - 26 * s * sn) - h / 2, s);
  }
}

}  // namespace

int32_t quest_percent(int32_t damage, int32_t maximum) {
  // Guards the division, and also the clamp, which needs its upper bound to be no less than 0.
  if (maximum < 1) return 0;
  const int64_t held = std::clamp<int64_t>(damage, 0, maximum);
  // The product needs 64 bits: a damage near the 32-bit maximum times 100 would overflow
  // `int32_t`.
  return static_cast<int32_t>(held * 100 / maximum);
}

uint32_t quest_fill_colour(float fraction) {
  if (fraction > 0.5f) return 0x3FC04A;
  if (fraction > 0.25f) return 0xE0B030;
  return 0xE0403E;
}

// Rows keep the report's order and are not sorted here. The player may appear twice, once as a
// highlighted row and once in the closing "You:" line.
std::vector<LeaderLine> leaderboard_lines(uint32_t target, int32_t maximum, std::string_view own_name,
                                          const std::map<uint32_t, int32_t>& tally,
                                          const QuestDamageReport* report) {
  std::vector<LeaderLine> lines;
  const bool names_target = report && static_cast<uint32_t>(report->target) == target;
  if (names_target) {
    for (size_t i = 0; i < report->rows.size(); ++i) {
      const QuestDamageReport::Row& row = report->rows[i];
      lines.push_back({fmt::format("{}. {}  {}%", i + 1, row.name, quest_percent(row.damage, maximum)),
                       row.name == own_name ? ui_colour::kAccentHover : ui_colour::kMainText});
    }
  }
  int32_t own = 0;
  // The report's own figure wins only when positive; a 0 falls through to the local tally. If that
  // is missing or not positive either, the line is left out.
  if (names_target && report->own > 0) {
    own = report->own;
  } else if (const auto it = tally.find(target); it != tally.end()) {
    own = it->second;
  }
  if (own > 0) lines.push_back({fmt::format("You: {}%", quest_percent(own, maximum)), ui_colour::kAccentHover});
  return lines;
}

void draw_quest_damage_board(UiCtx& ui, const QuestBoardInput& in) {
  // The chips don't depend on a quest, so they are drawn before the early returns.
  draw_colour_chips(ui.renderer, in.colours, in.layout.ui);
  if (!in.quest_target) return;
  const world::WorldObject* target = in.world.find(static_cast<uint32_t>(*in.quest_target));
  if (!target) return;
  const data::ObjectDef* def = ui.definitions.object(target->type);
  if (!def) return;
  const int32_t maximum = target->stat_int(stat::kMaxHitPoints).value_or(0);
  // An unknown maximum drops only the bar; the arrow needs just a position and still appears.
  if (maximum >= 1) draw_target_bar(ui, in, *target, *def, maximum);
  draw_target_arrow(ui, in, *target, *def);
}

float draw_stat_counters(UiCtx& ui, float s, float panel_x, const world::WorldObject& player) {
  static constexpr struct {
    uint8_t stat;
    uint32_t icon;
  } kRows[] = {{35, 225}, {39, 224}};
  for (size_t k = 0; k < 2; ++k) {
    // The middle of the row: 18·s for the first and 42·s for the second. Icon and number both
    // align to it.
    const float v = (static_cast<float>(k) + 0.5f) * 24 * s + 6 * s;
    if (const auto cell = image_set_cell_region(ui.sprites, "lofiObj3", kRows[k].icon)) {
      const float base = cell->h == 16 ? 20 * s : 40 * s;
      // The scale is already in this size, so the icon is pushed with factor 1, unlike the
      // portrait. The lower limit keeps a tiny scale from asking for size 0.
      const int32_t size = std::max(static_cast<int32_t>(std::round(base)), 1);
      const RedrawnSprite icon =
          redraw_texture(ui.redraw, ui.sprites, ui.renderer, *cell, false, size, std::nullopt, false);
      if (icon.found) {
        const float w = static_cast<float>(icon.width), h = static_cast<float>(icon.height);
        push_scaled(ui.renderer, icon, std::round(panel_x - 20 * s - w / 2), std::round(v - h / 2), 1);
      }
    }
    const std::string number = std::to_string(player.stat_int(kRows[k].stat).value_or(0));
    const float p = ui_text_px(16, s);
    // Right-aligned, so the number grows to the left and its end stays 32·s from the panel. It is
    // drawn even when the icon is missing.
    draw_shadowed_text(ui, number, panel_x - 32 * s - bold_width(ui, number, p), v - 0.62f * p, p, 1,
                       0xFFFFFF);
  }
  return 6 * s + 2 * 24 * s;
}

void draw_star_rank(UiCtx& ui, float s, int32_t stars) {
  if (stars < 0) return;
  const float p = ui_text_px(18, s);
  const std::string text = std::to_string(stars);
  const float g = bold_width(ui, text, p);
  // The backing is as wide as the number plus 40·s, which leaves room for the star after the
  // digits.
  draw_rounded_rect(ui.renderer, {8 * s, 8 * s, g + 40 * s, 1.3f * p + 8 * s}, 6 * s, 0, 0.45f, 0, 0.45f);
  draw_shadowed_text(ui, text, 14 * s, 12 * s, p, 1, 0xB3B3B3);
  draw_star(ui.renderer, g + 30 * s, (1.3f * p + 8 * s) / 2 + 8 * s, 6.5f * 1.5f * s,
            rank_star_colour(stars, playable_classes(ui.definitions).size()));
}

// A missing class, child or attribute gives no value instead of 0, so callers can tell an unknown
// maximum from a real one.
std::optional<int32_t> class_stat_max(const data::Definitions& definitions, uint16_t class_type,
                                      std::string_view child) {
  const data::ObjectDef* def = definitions.object(class_type);
  if (!def) return std::nullopt;
  const data::Element* element = def->element.child(child);
  if (!element) return std::nullopt;
  const auto max = element->attr("max");
  if (!max) return std::nullopt;
  return base::parse_decimal_i32(*max);
}

// The reach is a square, so a marker 6·s away on both axes still counts. The pointers refer to the
// caller's markers and are valid only as long as those stay in place.
std::vector<const MinimapMarker*> markers_near(std::span<const MinimapMarker> markers, double x, double y,
                                               float s) {
  std::vector<const MinimapMarker*> near;
  for (const MinimapMarker& marker : markers)
    if (std::abs(marker.x - x) <= 6.0 * s && std::abs(marker.y - y) <= 6.0 * s) near.push_back(&marker);
  return near;
}

}  // namespace qlm::app

/*
 * Draws a card about one player next to the pointer. The corner is settled first, and everything
 * else is placed from it in lengths multiplied by the scale s, so a new row must also fit the
 * fixed card size. Stats that are absent fall back to defaults, so a card can be drawn for a
 * player whose stats are only partly known. The guild line is optional and pushes the bars and the
 * item slots below it down.
 */
#include "hud/player_card.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "data/definitions.hpp"
#include "gfx/redraw.hpp"
#include "gfx/text.hpp"
#include "gfx/ui.hpp"
#include "hud/item_colors.hpp"
#include "hud/stat_types.hpp"
#include "session/playable_classes.hpp"
#include "view/world_labels.hpp"
#include "world/world.hpp"

namespace qlm::app {
namespace {

constexpr float kCardW = 230, kCardH = 150;

}  // namespace

// At scale 1 in an 800 × 600 window, a pointer at (700, 500) would put the card at x = 716, ending
// at 946, so it flips to 700 - 230 - 8 = 462. Its y of 508 would end at 658, so it is moved up to
// 600 - 150 = 450. Both are held at 0 or more in a window too small for the card.
CardPlace player_card_place(float width, float height, float s, double px, double py) {
  float x = static_cast<float>(px) + 16 * s, y = static_cast<float>(py) + 8 * s;
  if (x + kCardW * s > width) x = static_cast<float>(px) - kCardW * s - 8 * s;
  if (y + kCardH * s > height) y = std::max(height - kCardH * s, 0.0f);
  return {std::max(x, 0.0f), y};
}

void draw_card_bar(const CardContext& card, UiCtx& ui, float y, std::string_view label, uint32_t colour,
                   int32_t value, int32_t maximum) {
  const float s = card.s, w = card.width;
  draw_rounded_rect(ui.renderer, {card.x, y, w, 14 * s}, 4 * s, 0x08060F, 1, 0x08060F, 1);
  // A maximum of 0, as when the stat is absent, skips the division and leaves the bar empty; the
  // numbers are still written.
  if (maximum > 0) {
    // A value above the maximum, such as 150 of 100, fills the bar without running past its end,
    // and a negative one draws no fill.
    const float f = std::clamp(static_cast<float>(value) / static_cast<float>(maximum), 0.0f, 1.0f);
    if (f > 0) draw_rounded_rect(ui.renderer, {card.x, y, f * w, 14 * s}, 4 * s, colour, 1, colour, 1);
  }
  const float t = ui_text_px(10, s);
  const float top = y + (14 * s - 1.22f * t) / 2;
  draw_shadowed_text(ui, label, card.x + 5 * s, top, t, 1, 0xF1ECFF);
  const std::string numbers = fmt::format("{} / {}", value, maximum);
  // The width is measured at the size used for drawing, so that the numbers end 5 units before the
  // bar's right edge.
  const float numbers_w = text_advance(ui.glyphs, ui.fonts, ui.renderer, numbers, pixel_size(t), 1);
  draw_shadowed_text(ui, numbers, card.x + w - 5 * s - numbers_w, top, t, 1, 0xF1ECFF);
}

void draw_player_card(UiCtx& ui, float width, float height, float s, const world::WorldObject& player,
                      double px, double py) {
  const CardPlace at = player_card_place(width, height, s, px, py);
  const float x = at.x, y = at.y;
  const float cx = x + 10 * s, cy = y + 10 * s;
  const UiRect box{x, y, kCardW * s, kCardH * s};

  draw_soft_shadow(ui.renderer, box, 8 * s, 12 * s, 0.1167f);
  draw_rounded_rect(ui.renderer, box, 8 * s, 0x44365F, 0.9f, 0x332947, 0.9f);
  // The border is at least one pixel wide: at scale 0.5 it is 1, and the inner corner radius
  // becomes 4 - 1 = 3.
  const float b = std::max(s, 1.0f);
  draw_rounded_rect(ui.renderer, {x + b, y + b, box.w - 2 * b, box.h - 2 * b}, std::max(8 * s - b, 0.0f),
                    0x1F1733, 0.97f, 0x161025, 0.98f);

  const bool gold = player.stat_int(stat::kNameChosen).value_or(0) != 0;
  draw_shadowed_text(ui, player.name().value_or("?"), cx, cy, ui_text_px(15, s), 1, gold ? 0xFCDF00 : 0xFFFFFF);

  const int32_t stars = player.stat_int(stat::kStars).value_or(0);
  if (stars >= 0) {
    const float g = ui_text_px(13, s);
    const std::string count = std::to_string(stars);
    // The count ends at 200 units, so more digits grow to the left, away from the star centred on
    // 212.
    const float count_w = text_advance(ui.glyphs, ui.fonts, ui.renderer, count, pixel_size(g), 1);
    draw_shadowed_text(ui, count, x + 200 * s - count_w, y + 11 * s, g, 1, 0xB3B3B3);
    draw_star_badge(ui.renderer, x + 212 * s, y + 19 * s, s,
                    rank_star_colour(stars, playable_classes(ui.definitions).size()));
  }

  const data::ObjectDef* def = ui.definitions.object(player.type);
  const std::string level_line = fmt::format("Level {} {}", player.stat_int(stat::kLevel).value_or(0),
                                             def ? std::string_view(def->id) : std::string_view());
  draw_shadowed_text(ui, level_line, cx, cy + 20 * s, ui_text_px(11.5f, s), 0, 0xB3A9CC);

  // At scale 1 the bars start 46 below the card's top, or 61 with a guild. The slots then start at
  // 101 and end at 141, within the card's 150.
  float bars_y = cy + 36 * s;
  const std::string_view guild = player.stat_str(62).value_or("");
  if (!guild.empty()) {
    draw_shadowed_text(ui, guild, cx, cy + 36 * s, ui_text_px(11, s), 1, 0xA6FF5D);
    bars_y += 15 * s;
  }
  const CardContext card{cx, kCardW * s - 2 * 10 * s, 10 * s, s};
  draw_card_bar(card, ui, bars_y, "HP", 0xE03434, player.stat_int(stat::kHitPoints).value_or(0),
                player.stat_int(stat::kMaxHitPoints).value_or(0));
  draw_card_bar(card, ui, bars_y + 18 * s, "MP", 0x3A6FE0, player.stat_int(stat::kMagicPoints).value_or(0),
                player.stat_int(stat::kMaxMagicPoints).value_or(0));

  const float items_y = bars_y + 40 * s;
  for (uint8_t i = 0; i < 4; ++i) {
    const UiRect slot{cx + 44 * s * i, items_y, 40 * s, 40 * s};
    // Stats 8 to 11 hold the four worn items; an absent one reads as -1 and draws an empty slot.
    const int32_t item = player.stat_int(8 + i).value_or(-1);
    // The range is checked before the cast to 16 bits, which would turn 65537 into item 1.
    if (item >= 1 && item <= 0xFFFF) {
      const auto type = static_cast<uint16_t>(item);
      draw_slot(ui.renderer, slot, item_name_color(ui.definitions, type), false, s);
      draw_item_icon(ui, type, 80, slot.x + slot.w / 2, slot.y + slot.h / 2, s);
    } else {
      draw_slot(ui.renderer, slot, std::nullopt, false, s);
    }
  }
}

}  // namespace qlm::app

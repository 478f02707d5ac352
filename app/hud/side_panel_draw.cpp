/*
 * Paints the side panel from back to front out of a prepared model, reading the world but never
 * changing it. The entry point fills the backdrop, stops there if the world has no player, and
 * otherwise builds one Panel whose origin, scale and input the helpers share. Tabs, buttons and
 * nearby rows are placed by the model's hit regions, so what is seen matches what can be clicked,
 * while cards, bars and stat rows sit at fixed coordinates on a panel 200 design units wide.
 * Nothing is sorted afterwards, so the order of the draw calls decides what covers what.
 */
#include "hud/side_panel_draw.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include <fmt/format.h>

#include "data/definitions.hpp"
#include "gfx/lookups.hpp"
#include "gfx/redraw.hpp"
#include "gfx/text.hpp"
#include "gfx/ui.hpp"
#include "gfx/ui_colours.hpp"
#include "hud/item_colors.hpp"
#include "hud/minimap.hpp"
#include "hud/npc_panel.hpp"
#include "hud/quest_board.hpp"
#include "hud/side_panel_model.hpp"
#include "hud/stat_types.hpp"
#include "render/renderer.hpp"
#include "world/world.hpp"

namespace qlm::app {
namespace {

// Dark text for accent-filled shapes: the selected tab's label and the count of a quick-potion
// slot that is not used up.
constexpr uint32_t kOnAccent = 0x1F0A02;
// Marks a value whose unboosted part has reached the class cap, and also the star and name of a
// locked nearby player.
constexpr uint32_t kMaxed = 0xFFD24A;

// Links a slot type to the sprite cell shown as a hint in an empty equipment slot. A type without
// an entry, such as 0 or 10, simply gets no hint.
struct Silhouette {
  uint8_t slot_type;
  const char* set;
  uint16_t cell;
};
constexpr Silhouette kSilhouettes[] = {
    {1, "lofiObj5", 48},   {2, "lofiObj5", 96},   {3, "lofiObj5", 80},   {4, "lofiObj6", 80},
    {5, "lofiObj6", 112},  {6, "lofiObj5", 0},    {7, "lofiObj5", 32},   {8, "lofiObj5", 64},
    {9, "lofiObj", 44},    {11, "lofiObj6", 64},  {12, "lofiObj6", 160}, {13, "lofiObj6", 32},
    {14, "lofiObj5", 16},  {15, "lofiObj6", 48},  {16, "lofiObj6", 96},  {17, "lofiObj5", 112},
    {18, "lofiObj6", 128}, {19, "lofiObj6", 0},   {20, "lofiObj6", 16},  {21, "lofiObj6", 144},
    {22, "lofiObj6", 176}, {23, "lofiObj6", 192},
};

struct StatRow {
  const char* label;
  // The stat's value already includes the boost, so the boost must be subtracted before comparing
  // with a class cap.
  uint8_t stat, boost;
  const char* class_max;
};
// Rows fill two columns from left to right: ATT and DEF, then SPD and DEX, then VIT and WIS.
// draw_stat_rows loops over exactly six entries, so a change in length must be made there too.
constexpr StatRow kStatRows[] = {{"ATT", 20, 48, "Attack"},  {"DEF", 21, 49, "Defense"},
                                 {"SPD", 22, 50, "Speed"},   {"DEX", 28, 53, "Dexterity"},
                                 {"VIT", 26, 51, "HpRegen"}, {"WIS", 27, 52, "MpRegen"}};

// The panel's drawing context: design pixels to window pixels, sizes and text.
struct Panel {
  // Both references are borrowed, so a Panel must not outlive the draw_hud call that builds it.
  UiCtx& ui;
  const HudDrawInput& in;
  // The panel's left edge in window pixels, the window pixels per design unit, and the border
  // width, which draw_hud keeps at one pixel or more so that borders survive a small scale.
  float x, s, lw;

  // Only x needs an offset, because the panel starts at the top of the window; y is just scaled.
  // With x 800 and s 1.5, design 12 lands at 818.
  float px(float design_x) const { return x + design_x * s; }
  float size(float n) const { return ui_text_px(n, s); }
  UiRect rect(float dx, float dy, float w, float h) const { return {px(dx), dy * s, w * s, h * s}; }
  // Measures text for alignment. Pass the same size and font as the matching text call, or
  // right-aligned and centred text will drift.
  float width(std::string_view text, float text_size, uint8_t font) const {
    return text_advance(ui.glyphs, ui.fonts, ui.renderer, text, pixel_size(text_size), font);
  }
  void text(std::string_view t, float wx, float wy, float text_size, uint8_t font, uint32_t colour) const {
    draw_shadowed_text(ui, t, wx, wy, text_size, font, colour);
  }
  // Centred on the panel, at design y.
  void centred(std::string_view t, float dy, float text_size, uint8_t font, uint32_t colour) const {
    // 200 is the panel's design width: at s 1, a text 60 pixels wide starts 70 pixels in from the
    // panel's edge.
    text(t, x + (200 * s - width(t, text_size, font)) / 2, dy * s, text_size, font, colour);
  }
  bool hovered(const UiRect& r) const { return rect_contains(r, in.pointer_x, in.pointer_y); }
  void card(float dx, float dy, float w, float h) const {
    const UiRect outer = rect(dx, dy, w, h);
    // The border is what remains visible of a larger shape once a second one, inset by lw, is
    // painted over it. The inner radius shrinks by the same lw to keep the corners concentric, and
    // stops at zero.
    draw_rounded_rect(ui.renderer, outer, 7 * s, 0x2C2244, 0.9f, 0x211A33, 0.9f);
    draw_rounded_rect(ui.renderer, {outer.x + lw, outer.y + lw, outer.w - 2 * lw, outer.h - 2 * lw},
                      std::max(7 * s - lw, 0.0f), 0x1A1430, 0.9f, 0x120C20, 0.9f);
  }
  // Covers the same rectangle as the nearby-players card, since the two take turns in that place.
  // The caller sets the border's strength: 0.55 for an interaction, 0.7 for an invite.
  void highlighted_card(float border_alpha) const {
    const UiRect outer = rect(8, 588, 184, 108);
    draw_rounded_rect(ui.renderer, outer, 7 * s, 0xFF7A3D, border_alpha, 0xBF5C2E, border_alpha);
    draw_rounded_rect(ui.renderer, {outer.x + lw, outer.y + lw, outer.w - 2 * lw, outer.h - 2 * lw},
                      std::max(7 * s - lw, 0.0f), 0x2A1A1C, 0.92f, 0x1A0F12, 0.92f);
  }
};

// Callers cannot tell a stat that is absent from one that is really zero.
int32_t stat_or_zero(const world::WorldObject& o, uint8_t stat) { return o.stat_int(stat).value_or(0); }

void draw_background(UiCtx& ui, const FrameLayout& layout) {
  const float s = layout.ui, h = layout.height;
  // A shadow to the left of the panel, made of eight strips each 2·s wide. Opacity falls from 0.22
  // beside the panel (k = 1) to 0.0275 at the far end, 16·s away.
  for (int k = 1; k <= 8; ++k)
    ui.renderer.fill_rect(layout.panel_x - 2 * static_cast<float>(k) * s, 0, 2 * s, h, 0,
                          0.0275f * float(9 - k));
  draw_rounded_rect(ui.renderer, {layout.panel_x, 0, layout.width - layout.panel_x, h}, 0, 0x1F1733, 0.98f,
                    0x161025, 0.99f);
  ui.renderer.fill_rect(layout.panel_x, 0, std::max(s, 1.0f), h, 0x44365F, 0.7f);
}

void draw_portrait_and_name(const Panel& p, const world::WorldObject& player) {
  const int32_t look = player.stat_int(stat::kSkin).value_or(0);
  // The skin stat replaces the class sprite only if it fits an object type. Without the range test
  // the cast would wrap, turning 65537 into type 1.
  const uint16_t look_type =
      look != 0 && look > 0 && look <= 0xFFFF ? static_cast<uint16_t>(look) : player.type;
  // A type with no definition loses just the portrait; the name and class line are still drawn.
  if (const data::ObjectDef* def = p.ui.definitions.object(look_type)) {
    draw_portrait(p.ui, *def, static_cast<uint32_t>(stat_or_zero(player, 32)),
                  static_cast<uint32_t>(stat_or_zero(player, 33)), p.px(22), 213 * p.s, 48 * p.s / 100);
  }
  p.text(player.name().value_or(""), p.px(44), 199 * p.s, p.size(17), 1, ui_colour::kMainText);
  // Looked up by the player's own type rather than the skin, so wearing a skin does not change the
  // class name shown.
  const data::ObjectDef* class_def = p.ui.definitions.object(player.type);
  const std::string line = fmt::format(
      "{}  ·  Level {}", class_def ? std::string_view(class_def->display_id) : "", stat_or_zero(player, 7));
  p.text(line, p.px(44), 217 * p.s, p.size(11), 0, ui_colour::kSecondaryText);
}

struct BarSpec {
  std::string_view label;
  int32_t value, maximum;
  uint32_t colour;
  int32_t boost;
  bool maxed;
};

void draw_bar(const Panel& p, float y_design, const BarSpec& bar) {
  const float s = p.s, lw = p.lw;
  const UiRect outer = p.rect(12, y_design, 176, 18);
  draw_rounded_rect(p.ui.renderer, outer, 5 * s, 0x2C2244, 1, 0x211A33, 1);
  draw_rounded_rect(p.ui.renderer, {outer.x + lw, outer.y + lw, outer.w - 2 * lw, outer.h - 2 * lw},
                    std::max(5 * s - lw, 0.0f), 0x08060F, 1, 0x1C1A22, 1);
  // A maximum below 1 leaves the trough empty and keeps the division away from zero. The texts are
  // still drawn.
  if (bar.maximum >= 1) {
    // The clamp keeps a value above its maximum inside the trough and a negative one at nothing.
    // For 100 of 110 the fraction is 0.909, which fills about 158 of the 174 units.
    const float fraction =
        std::clamp(static_cast<float>(bar.value) / static_cast<float>(bar.maximum), 0.0f, 1.0f);
    const float fill_w = fraction * 174 * s;
    if (fill_w > 1) {
      draw_rounded_rect(p.ui.renderer, {p.px(13), (y_design + 1) * s, fill_w, 16 * s}, 4 * s,
                        toward_white(bar.colour, 0.25f), 1, scaled(bar.colour, 0.8f), 1);
      // A faint gloss over the top 35% of the fill, inset by 2·s at either end. A fill narrower
      // than 4·s would give a negative width, hence the lower bound.
      draw_rounded_rect(p.ui.renderer,
                        {p.px(15), (y_design + 2) * s, std::max(fill_w - 4 * s, 0.0f), 0.35f * 16 * s}, 2 * s,
                        0xFFFFFF, 0.14f, 0xFFFFFF, 0.14f);
    }
  }
  const float size = p.size(11);
  // Centres a line taken as 1.22 times the text size in the 18-unit bar: size 11 at s 1 starts
  // 2.29 pixels below the bar's top.
  const float text_y = y_design * s + (18 * s - 1.22f * size) / 2;
  p.text(bar.label, p.px(18), text_y, size, 1, ui_colour::kMainText);

  // The text is split into pieces because the boost has its own size and colour. Their widths are
  // added up so that the whole ends at design x 182.
  const std::string value = fmt::format("{} / ", bar.value), maximum = std::to_string(bar.maximum);
  const std::string boost = bar.boost != 0 ? fmt::format(" {:+}", bar.boost) : std::string();
  const float boost_size = p.size(9.5f);
  const float w1 = p.width(value, size, 1), w2 = p.width(maximum, size, 1);
  const float w3 = boost.empty() ? 0 : p.width(boost, boost_size, 1);
  float x = p.px(182) - (w1 + w2 + w3);
  const uint32_t colour = bar.maxed ? kMaxed : ui_colour::kMainText;
  p.text(value, x, text_y, size, 1, colour);
  // Moves x to the start of the maximum as it draws; the boost below relies on that and adds only
  // w2.
  p.text(maximum, x += w1, text_y, size, 1, colour);
  if (!boost.empty()) {
    p.text(boost, x + w2, y_design * s + (18 * s - 1.22f * boost_size) / 2, boost_size, 1,
           bar.boost < 0 ? 0x6A0F0F : 0x0F5A22);
  }
}

void draw_bars(const Panel& p, const world::WorldObject& player) {
  const data::Definitions& defs = p.ui.definitions;
  const int32_t level = stat_or_zero(player, 7);
  // From level 20 on, the first bar switches label, colour and both stats from experience to fame.
  const bool fame = level >= 20;
  // Compares the maximum without its boost to the class cap: 110 with a boost of 10 gives 100,
  // which reaches a cap of 100. A class with no known cap never counts as maxed.
  const auto maxed = [&](uint8_t max_stat, uint8_t boost_stat, const char* child) {
    const auto cap = class_stat_max(defs, player.type, child);
    // Widened to 64 bits because subtracting two extreme 32-bit stats, for instance a large
    // maximum and a negative boost, could overflow.
    return cap && int64_t{stat_or_zero(player, max_stat)} - stat_or_zero(player, boost_stat) >= *cap;
  };
  const BarSpec bars[] = {
      {fame ? "Fame" : "XP", stat_or_zero(player, fame ? 57 : 6), stat_or_zero(player, fame ? 58 : 5),
       fame ? 0xF07A1Eu : 0x6FAF2Eu, 0, false},
      {"HP", stat_or_zero(player, 1), stat_or_zero(player, 0), 0xE0403E, stat_or_zero(player, 46),
       maxed(0, 46, "MaxHitPoints")},
      {"MP", stat_or_zero(player, 4), stat_or_zero(player, 3), 0x4C7BE8, stat_or_zero(player, 47),
       maxed(3, 47, "MaxMagicPoints")},
  };
  // The bars start at design y 236, 258 and 280; each is 18 high, which leaves gaps of 4.
  for (int i = 0; i < 3; ++i) draw_bar(p, 236 + 22 * static_cast<float>(i), bars[i]);
}

void draw_tabs(const Panel& p) {
  for (const PanelHitRegion& region : p.in.model.regions) {
    if (region.action.tag != PanelActionTag::SelectTab) continue;
    const bool selected = region.action.byte == p.in.inventory_tab;
    // Selection wins over hovering, so the active tab keeps its accent under the pointer.
    const uint32_t body = selected ? ui_colour::kAccent : p.hovered(region.rect) ? 0x2E2448 : 0x221A36;
    draw_rounded_rect(p.ui.renderer, region.rect, region.rect.h / 2, body, 1, body, 1);
    const std::string_view label = region.action.byte == 0 ? "Inventory" : "Backpack";
    const float size = p.size(11);
    p.text(label, region.rect.x + (region.rect.w - p.width(label, size, 1)) / 2,
           region.rect.y + (region.rect.h - 1.22f * size) / 2, size, 1, selected ? kOnAccent : ui_colour::kSecondaryText);
  }
}

// A flat 0x3A2E55 shape with the sprite's alpha, 28·ui square inside the slot.
void draw_silhouette(const Panel& p, const UiRect& slot, const std::optional<SheetRegion>& region) {
  // A sprite that cannot be resolved, here or in the atlas lookup below, leaves the slot blank.
  if (!region) return;
  const auto rect = sheet_atlas_rect(p.ui.sprites.sheets, *region);
  if (!rect) return;
  const float side = 28 * p.s;
  // The transform multiplies the sprite's red, green and blue by zero and adds a fixed colour, so
  // only the alpha of the artwork survives. The offsets are the colour's bytes over 255: 0x3A is
  // 58, giving 0.2275.
  p.ui.renderer.push_sprite(
      *rect, {0, 0, 1, 1}, render::QuadTransform{{slot.x + 6 * p.s, slot.y + 6 * p.s}, {side, 0, 0, side}},
      render::ColourTransform{{0, 0, 0, 1}, {0.2275f, 0.1804f, 0.3333f}}, render::SpriteFilter::None);
}

std::optional<SheetRegion> slot_type_silhouette(const Sprites& sprites, int32_t slot_type) {
  for (const Silhouette& entry : kSilhouettes)
    if (entry.slot_type == slot_type) return image_set_cell_region(sprites, entry.set, entry.cell);
  return std::nullopt;
}

std::string_view amount_text(const data::Definitions& defs, int32_t item) {
  // Rejects empty slots and numbers beyond 16 bits before the cast, which would otherwise wrap to
  // an unrelated item.
  if (item < 1 || item > 0xFFFF) return {};
  const data::ObjectDef* def = defs.object(static_cast<uint16_t>(item));
  if (!def) return {};
  // Order matters: a non-empty Doses wins over Quantity, while an empty element falls through to
  // the next name.
  for (const char* child : {"Doses", "Quantity"}) {
    const auto text = def->element.child_text(child);
    if (text && !text->empty()) return *text;
  }
  return {};
}

void draw_slots(const Panel& p) {
  const HudDrawInput& in = p.in;
  const float s = p.s;
  const PanelSlot* drop_target = nullptr;
  // Looks for a target only during a drag and takes the first slot under the pointer. That may be
  // the dragged slot itself.
  if (in.dragged) {
    for (const PanelSlot& slot : in.model.slots)
      if (rect_contains(slot.rect, in.pointer_x, in.pointer_y)) {
        // Kept as an address into the model's slots, which stay unchanged while drawing, so the
        // loop below can recognise the target by pointer.
        drop_target = &slot;
        break;
      }
  }
  const float small = p.size(10);
  for (const PanelSlot& slot : in.model.slots) {
    // Owner and slot number are both compared, since slots of different owners can carry the same
    // number.
    const bool dragged = in.dragged && in.dragged->owner == slot.owner && in.dragged->slot == slot.slot;
    const bool potion = slot.kind == PanelSlotKind::QuickPotion;
    // The fields depend on the slot's kind. A quick-potion slot counts its potions in value and
    // keeps its item type even at zero; other slots are empty when item is below 1. A dragged slot
    // is treated as empty whatever it holds.
    const bool empty = dragged || (potion ? slot.value == 0 : slot.item < 1);
    std::optional<uint32_t> rim;
    // The accent takes precedence over the item's name colour, and an empty target gets it too.
    if (&slot == drop_target)
      rim = ui_colour::kAccent;
    else if (!empty && !potion && slot.item <= 0xFFFF)
      rim = item_name_color(p.ui.definitions, static_cast<uint16_t>(slot.item));
    draw_slot(p.ui.renderer, slot.rect, rim, p.hovered(slot.rect), s);

    if (empty && slot.kind == PanelSlotKind::Equipment) {
      // For equipment, value is the slot type, which selects the hint. Dragging an item out
      // therefore brings back its slot's silhouette.
      draw_silhouette(p, slot.rect, slot_type_silhouette(p.ui.sprites, slot.value));
    } else if (empty && potion) {
      // A used-up potion slot still knows its item, so the hint is the potion's own sprite
      // flattened to one colour.
      if (const data::ObjectDef* def = p.ui.definitions.object(static_cast<uint16_t>(slot.item)))
        draw_silhouette(p, slot.rect, first_texture_region(p.ui.sprites, def->texture));
    } else if (!empty && slot.item <= 0xFFFF) {
      draw_item_icon(p.ui, static_cast<uint16_t>(slot.item), 80, slot.rect.x + slot.rect.w / 2,
                     slot.rect.y + slot.rect.h / 2, s);
    }

    const float corner_x = slot.rect.x + 4 * s, corner_y = slot.rect.y + 2 * s;
    if (slot.kind == PanelSlotKind::Inventory) {
      // Drawn after the icon and regardless of emptiness, so the number stays readable on top of
      // an item.
      p.text(std::to_string(slot.page_index), corner_x, corner_y, small, 1, ui_colour::kHint);
    } else if (potion) {
      p.text(slot.slot == kHealthPotionSlot ? in.health_potion_key : in.magic_potion_key, corner_x, corner_y,
             small, 1, ui_colour::kHint);
      const std::string count = std::to_string(slot.value);
      const bool none = slot.value < 1;
      // The pill widens with the count, with 4·s of padding on either side, and is anchored to the
      // slot's lower right corner so that extra digits grow to the left.
      const float pill_w = p.width(count, small, 1) + 8 * s, pill_h = 1.3f * small;
      const UiRect pill{slot.rect.x + slot.rect.w - pill_w - 2 * s,
                        slot.rect.y + slot.rect.h - pill_h - 2 * s, pill_w, pill_h};
      const uint32_t body = none ? 0x2E2448 : ui_colour::kAccent;
      draw_rounded_rect(p.ui.renderer, pill, 0.65f * small, body, 0.95f, body, 0.95f);
      p.text(count, pill.x + 4 * s, pill.y, small, 1, none ? ui_colour::kSecondaryText : kOnAccent);
    }
    if (!empty && !potion) {
      const std::string_view amount = amount_text(p.ui.definitions, slot.item);
      if (!amount.empty()) {
        p.text(amount, slot.rect.x + slot.rect.w - 4 * s - p.width(amount, small, 1),
               slot.rect.y + slot.rect.h - 1.3f * small, small, 1, ui_colour::kMainText);
      }
    }
  }
}

void draw_stat_rows(const Panel& p, const world::WorldObject& player) {
  const float s = p.s;
  const float label_size = p.size(12);
  for (size_t k = 0; k < 6; ++k) {
    const StatRow& row = kStatRows[k];
    // Even k goes to the left column and odd k to the right, with a new line every two. DEX, at k
    // 3, lands at x 106, y 496.
    const float lx = k % 2 == 0 ? 16.0f : 106.0f, ly = 479 + 17 * static_cast<float>(k / 2);
    p.text(row.label, p.px(lx), ly * s, label_size, 1, ui_colour::kHint);
    const int32_t value = stat_or_zero(player, row.stat), boost = stat_or_zero(player, row.boost);
    const std::string value_text = std::to_string(value);
    const std::string boost_text = boost != 0 ? fmt::format(" {:+}", boost) : std::string();
    const float full_value = p.size(13), full_boost = p.size(10);
    // Both widths are measured at full size, as fit_stat_sizes expects. The boost's position below
    // is measured again at the fitted size, or shrinking would leave a gap.
    const StatTextSizes sizes = fit_stat_sizes(s, p.width(value_text, full_value, 1),
                                               boost_text.empty() ? 0 : p.width(boost_text, full_boost, 1));
    const auto cap = class_stat_max(p.ui.definitions, player.type, row.class_max);
    // The same rule as for the HP and MP bars: the boost does not count toward the cap.
    const bool maxed = cap && int64_t{value} - boost >= *cap;
    const float vx = p.px(lx + 30);
    // Moves text smaller than the label down so that the two appear to share a baseline: a
    // 12-pixel label and an 8-pixel value give 2.4 pixels.
    p.text(value_text, vx, ly * s + (label_size - sizes.value) * 0.6f, sizes.value, 1,
           maxed ? kMaxed : ui_colour::kMainText);
    if (!boost_text.empty()) {
      p.text(boost_text, vx + p.width(value_text, sizes.value, 1), ly * s + (label_size - sizes.boost) * 0.9f,
             sizes.boost, 1, boost < 0 ? 0xFF3D5A : 0x5BE3A0);
    }
  }
}

// Shows one thing at a time, by priority: an interaction, then an invite, then the nearby players.
// Each of the first two returns early, and with none of them no card is painted.
void draw_bottom_card(const Panel& p, const world::WorldObject& player) {
  const HudDrawInput& in = p.in;
  const SidePanelModel& model = in.model;
  const float s = p.s;
  if (const auto& found = model.interaction) {
    p.highlighted_card(0.55f);
    p.centred(found->title, 592, p.size(13), 1, ui_colour::kAccentHover);
    if (found->kind == PanelInteractionKind::Merchant && model.merchant_item) {
      const MerchantItemBox& box = *model.merchant_item;
      std::optional<uint32_t> rim;
      if (box.item >= 1 && box.item <= 0xFFFF)
        rim = item_name_color(p.ui.definitions, static_cast<uint16_t>(box.item));
      draw_slot(p.ui.renderer, box.rect, rim, p.hovered(box.rect), s);
      // With no item in the box, the icon falls back to the merchant object's own type. The rim
      // was decided from the box alone, so that fallback icon has none.
      int32_t shown = box.item;
      if (shown < 1) {
        const world::WorldObject* merchant = in.world.find(found->object_id);
        // If the world no longer holds the merchant, zero fails the range test below and the box
        // stays without an icon.
        shown = merchant ? merchant->type : 0;
      }
      if (shown >= 1 && shown <= 0xFFFF)
        draw_item_icon(p.ui, static_cast<uint16_t>(shown), 80, box.rect.x + box.rect.w / 2,
                       box.rect.y + box.rect.h / 2, s);
      if (found->rank_needed >= 1)
        p.centred(fmt::format("Rank {} needed", found->rank_needed), 643, p.size(10), 1, 0xFFB070);
    } else if (found->kind == PanelInteractionKind::Npc) {
      // draw_buttons calls this with the same arguments to get the button, so keep both calls
      // alike or title and button may disagree.
      const NpcHeader header = npc_panel_header(static_cast<NpcKind>(found->npc_kind), player, found->first);
      p.centred(header.title, 618, p.size(11.5f), 0, ui_colour::kSecondaryText);
    }
    return;
  }
  if (in.invite) {
    p.highlighted_card(0.7f);
    p.centred(in.invite->inviter, 600, p.size(14), 1, ui_colour::kAccentHover);
    std::string line;
    switch (in.invite->kind) {
      case HudInviteKind::Trade:
        line = "wants to trade with you";
        break;
      case HudInviteKind::Party:
        line = "invites you to a party";
        break;
      case HudInviteKind::Guild:
        line = fmt::format("invites you to {}", in.invite->guild);
        break;
    }
    p.centred(line, 622, p.size(11), 0, ui_colour::kSecondaryText);
    return;
  }
  if (model.nearby.empty()) return;
  p.card(8, 588, 184, 108);
  p.text("Nearby players", p.px(14), 591 * s, p.size(11), 1, ui_colour::kHint);
  const float t = p.size(11.5f);
  // The model holds only the rows that can show; each is found by its id in one map, not by a
  // search of the regions row by row.
  std::unordered_map<decltype(PanelHitRegion::action.id), const UiRect*> row_rects;
  // The map points into the model's regions, which do not change during the draw. If an id occurs
  // twice, the first region is kept.
  for (const PanelHitRegion& r : model.regions)
    if (r.action.tag == PanelActionTag::NearbyPlayer) row_rects.try_emplace(r.action.id, &r.rect);
  for (const NearbyPlayerRow& row : model.nearby) {
    const auto region = row_rects.find(row.id);
    // A row without a region has no place on the card and is skipped.
    if (region == row_rects.end()) continue;
    const UiRect& r = *region->second;
    if (p.hovered(r)) draw_rounded_rect(p.ui.renderer, r, 3 * s, 0xFFFFFF, 0.07f, 0xFFFFFF, 0.07f);
    float name_x = r.x + 4 * s;
    // The name moves right by 0.95 of the text size to clear the star, whose centre is at 0.4 and
    // whose radius is 0.42 of that size.
    if (row.locked) {
      draw_star(p.ui.renderer, r.x + 4 * s + 0.4f * t, r.y + r.h / 2, 0.42f * t, kMaxed);
      name_x += 0.95f * t;
    }
    const float y = r.y + (r.h - 1.22f * t) / 2;
    p.text(row.name, name_x, y, t, 1, row.locked ? kMaxed : ui_colour::kMainText);
    const std::string level = std::to_string(row.level);
    p.text(level, r.x + r.w - 4 * s - p.width(level, t, 0), y, t, 0, ui_colour::kHint);
  }
}

std::string currency_word(int32_t currency) {
  // Codes other than 1 and 2 all read as gold.
  return currency == 1 ? "fame" : currency == 2 ? "guild fame" : "gold";
}

void draw_buttons(const Panel& p, const world::WorldObject& player) {
  const HudDrawInput& in = p.in;
  const auto& interaction = in.model.interaction;
  // Tests presence before kind. The cases below dereference the interaction only after this has
  // returned true.
  const auto is = [&](PanelInteractionKind kind) { return interaction && interaction->kind == kind; };
  for (const PanelHitRegion& region : in.model.regions) {
    std::string label;
    uint8_t style = 0;
    switch (region.action.tag) {
      case PanelActionTag::GoToNexus:
        label = fmt::format("Nexus  {}", in.nexus_key);
        style = 1;
        break;
      case PanelActionTag::EnterPortal:
        label = "Enter  0";
        break;
      case PanelActionTag::BuyFromMerchant:
        // Inside the switch, continue moves on to the next region, so a button whose interaction
        // does not match is left out entirely rather than drawn without a label.
        if (!is(PanelInteractionKind::Merchant)) continue;
        label = fmt::format("Buy  ·  {} {}", interaction->price, currency_word(interaction->currency));
        break;
      case PanelActionTag::OpenNpcPanel: {
        if (!is(PanelInteractionKind::Npc)) continue;
        const NpcHeader header =
            npc_panel_header(static_cast<NpcKind>(interaction->npc_kind), player, interaction->first);
        // Some headers offer no button; the title on the card then stands alone.
        if (!header.button) continue;
        label = *header.button;
        style = header.style;
        break;
      }
      case PanelActionTag::AcceptInvite:
        // Party and guild invites share the word Join.
        label = in.invite && in.invite->kind == HudInviteKind::Trade ? "Trade" : "Join";
        break;
      case PanelActionTag::DeclineInvite:
        label = "Decline";
        style = 1;
        break;
      // Regions such as tabs and nearby rows are painted by their own functions and must not
      // become buttons here.
      default:
        continue;
    }
    draw_button(p.ui, region.rect, label, style, p.hovered(region.rect), p.s);
  }
}

}  // namespace

StatTextSizes fit_stat_sizes(float ui, float value_width_at_full, float boost_width_at_full) {
  // The starting sizes are rounded and kept at 9 or more: at ui 0.6, 7.8 and 6 both become 9.
  StatTextSizes sizes{std::max(std::round(13 * ui), 9.0f), std::max(std::round(10 * ui), 9.0f)};
  const float total = value_width_at_full + boost_width_at_full;
  if (total > 50 * ui) {
    // One factor for both keeps their proportion. At ui 1, widths of 40 and 35 total 75, so k is
    // 0.667: the value drops from 13 to 8, and the boost from 10 to 6, which its minimum lifts to
    // 7.
    const float k = 50 * ui / total;
    // The minimums take priority over the width, so very long numbers can still run past 50·ui.
    sizes.value = std::max(std::floor(sizes.value * k), 8.0f);
    sizes.boost = std::max(std::floor(sizes.boost * k), 7.0f);
  }
  return sizes;
}

void draw_hud(UiCtx& ui, const HudDrawInput& in, MinimapColourCache& minimap_colours) {
  draw_background(ui, in.layout);
  const world::WorldObject* player = in.world.player();
  // Checked after the background, so the panel's area is painted even while there is no player.
  if (!player) return;
  const float s = in.layout.ui;
  const Panel p{ui, in, in.layout.panel_x, s, std::max(s, 1.0f)};

  // Uses the model's view when there is one, so the picture agrees with the regions built beside
  // it; otherwise the same kind of view is computed around the player.
  const MinimapView view = in.model.minimap
                               ? *in.model.minimap
                               : minimap_view(s, in.layout.panel_x, in.world.width, in.world.height,
                                              player->x, player->y, in.minimap_zoom);
  draw_minimap(ui,
               MinimapDrawInput{view, in.world, in.camera_angle, in.model.regions, in.minimap_zoom,
                                in.pointer_x, in.pointer_y, s},
               minimap_colours);
  draw_portrait_and_name(p, *player);
  draw_bars(p, *player);
  // These backs must be painted before the tabs, slots and stat rows that lie on them.
  p.card(8, 302, 184, 50);
  p.card(8, 376, 184, 94);
  p.card(8, 474, 184, 60);
  p.card(8, 533, 184, 50);
  draw_tabs(p);
  // The bottom card goes under the slots: a container's slots lie on it.
  draw_bottom_card(p, *player);
  draw_slots(p);
  draw_stat_rows(p, *player);
  // Buttons come last so that they stay on top of the bottom card and the slots.
  draw_buttons(p, *player);
}

}  // namespace qlm::app

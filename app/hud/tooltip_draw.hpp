#pragma once
// Drawing of item tooltips, and the word wrap that the tooltips and the chat box share.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gfx/text.hpp"
#include "gfx/ui.hpp"
#include "hud/tooltip.hpp"

namespace qlm::app {

struct FrameLayout;

// One drawn row of a tooltip: a wrapped piece of one line.
struct TooltipRow {
  std::string text;
  float px = 0;
  uint32_t colour = 0;
  uint8_t font = 0;
  float x = 0, y = 0;  // the row's left end and top, window pixels
};
struct TooltipLayout {
  UiRect panel;
  std::vector<TooltipRow> rows;
};

// Where the panel and each of its rows go; what draw_tooltip draws.
TooltipLayout layout_tooltip(UiCtx& ui, const FrameLayout& layout, std::span<const TooltipLine> lines, bool icon,
                             double anchor_x, double anchor_y);

// The panel beside the anchor (the pointer): flipped to the pointer's left near the right edge,
// never left of x = 0 or above y = 0. `icon` is the item type whose picture heads the panel,
// `border` its name colour.
void draw_tooltip(UiCtx& ui, const FrameLayout& layout, std::span<const TooltipLine> lines,
                  std::optional<uint16_t> icon, std::optional<uint32_t> border, double anchor_x, double anchor_y);

// The tooltip of an item type for the player's object, headed by its picture and bordered in its
// name colour when it has them.
void draw_item_tooltip(UiCtx& ui, const FrameLayout& layout, int32_t item_type,
                       const world::WorldObject* player, uint8_t slot_kind, double anchor_x, double anchor_y);

// Word wrap of coloured runs at pixel size `px` into rows at most `max_width` wide, the first row
// starting at `start_x`: breaks after spaces, and a word wider than a row is cut between
// characters (at least one a row). Linear in the text, and kept per text, width and size.
WrappedRows wrap_text_runs(UiCtx& ui, std::span<const ColouredText> runs, float px, float max_width,
                           float start_x);

}  // namespace qlm::app

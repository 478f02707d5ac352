/*
 * Turns the lines of a tooltip into wrapped, positioned rows and paints them over a bordered
 * panel. An item type becomes lines and a name colour, the layout wraps them and places the panel,
 * and drawing then follows that layout from the shadow up to the text. The wrap goes through a
 * cache kept with the glyphs in the UI context, because the same texts come back frame after
 * frame. Layout draws no panel or text, so it can be called alone to learn where a tooltip would
 * go.
 */
#include "hud/tooltip_draw.hpp"

#include <algorithm>
#include <cmath>

#include "base/utf8.hpp"
#include "gfx/emote_text.hpp"
#include "gfx/redraw.hpp"
#include "gfx/ui.hpp"
#include "hud/item_colors.hpp"
#include "view/frame_layout.hpp"

namespace qlm::app {
namespace {

constexpr uint32_t kDefaultBorder = 0x44365F;

// Cuts a piece wider than a row into rows of whole characters, each as long as fits but at least
// one character, from the cumulative advances of its characters: one pass over the piece.
struct PieceCutter {
  UiCtx& ui;
  uint32_t px;
  std::vector<size_t> ends;      // byte offset after each character
  std::vector<float> advances;   // advance sum up to and including each character

  // Fills the two lists in parallel, so index k means the same character in both. They are cleared
  // and refilled, so a cutter can serve many pieces but holds the measures of the latest one.
  void measure(std::string_view piece) {
    ends.clear();
    advances.clear();
    float sum = 0;
    for (size_t at = 0; at < piece.size();) {
      const char32_t ch = base::next_code_point(piece, at);
      // Keeps the offset inside the piece, so that lengths computed from `ends` cannot run past
      // its end.
      at = std::min(at, piece.size());
      sum += glyph_sprite(ui.glyphs, ui.fonts, ui.renderer, GlyphKey{static_cast<uint32_t>(ch), px, 0}).advance;
      ends.push_back(at);
      advances.push_back(sum);
    }
  }
};

WrappedRows wrap_uncached(UiCtx& ui, std::span<const ColouredText> runs, float px, float max_width, float start_x) {
  WrappedRows rows(1);
  float cur = start_x;
  PieceCutter cutter{ui, pixel_size(px), {}, {}};
  const auto new_row = [&] {
    rows.emplace_back();
    cur = 0;
  };
  const auto append = [&](std::string_view text, uint32_t colour) {
    rows.back().push_back(ColouredText{std::string(text), colour});
  };
  for (const ColouredText& run : runs) {
    std::string_view text = run.text;
    while (!text.empty()) {
      const size_t space = text.find(' ');
      // The space stays with the word before it: "red fox jumps" is taken as "red ", "fox ",
      // "jumps". No byte is dropped, so the rows joined together give the text back.
      const size_t length = space == std::string_view::npos ? text.size() : space + 1;
      std::string_view piece = text.substr(0, length);
      text.remove_prefix(length);

      const float w = text_width_with_emotes(ui.sprites, ui.fonts, ui.glyphs, ui.renderer, piece, px, 0);
      // With nothing on the row yet, breaking would only leave an empty row. A start at 990 with a
      // width of 1000 does break, and the first row stays empty.
      if (cur > 0 && cur + w > max_width) new_row();
      if (w > max_width) {
        cutter.measure(piece);
        size_t first = 0;  // character index where the remaining piece starts
        // Width of characters k to last as a difference of running sums: with advances 7, 14, 21,
        // characters 1 to 2 measure 21 - 7 = 14.
        const auto width_from = [&](size_t k, size_t last) {
          return cutter.advances[last] - (k == 0 ? 0.0f : cutter.advances[k - 1]);
        };
        const size_t n = cutter.ends.size();
        while (first < n && width_from(first, n - 1) > max_width) {
          size_t last = first;  // at least one character
          while (last + 1 < n && width_from(first, last + 1) <= max_width) ++last;
          const size_t from = first == 0 ? 0 : cutter.ends[first - 1];
          append(piece.substr(from, cutter.ends[last] - from), run.colour);
          new_row();
          first = last + 1;
        }
        // What is left fits, so its row stays open and the next piece may follow on it. When the
        // loop has used up the characters, the row it opened last stays empty.
        if (first < n) {
          const size_t from = first == 0 ? 0 : cutter.ends[first - 1];
          append(piece.substr(from), run.colour);
          cur += width_from(first, n - 1);
        }
      } else if (!piece.empty()) {
        append(piece, run.colour);
        cur += w;
      }
    }
  }
  return rows;
}

// Counts a cache entry by its text. Adding one per row gives even empty rows a cost: 11 bytes in 2
// rows count as 24.
size_t text_bytes(const WrapCache::Key& key, const WrappedRows& rows) {
  size_t bytes = 0;
  for (const ColouredText& run : key.runs) bytes += run.text.size();
  return 2 * bytes + rows.size();  // the rows hold the same text again
}

}  // namespace

WrappedRows wrap_text_runs(UiCtx& ui, std::span<const ColouredText> runs, float px, float max_width,
                           float start_x) {
  WrapCache& cache = ui.glyphs.wraps;
  WrapCache::Key key{{runs.begin(), runs.end()}, pixel_size(px), max_width, start_x};
  // The rows are returned as a copy, so a later clearing of the cache cannot pull them from under
  // the caller.
  if (const auto it = cache.entries.find(key); it != cache.entries.end()) return it->second;
  WrappedRows rows = wrap_uncached(ui, runs, px, max_width, start_x);
  const size_t bytes = text_bytes(key, rows);
  // A full cache is emptied as a whole instead of dropping its oldest entries; texts still on
  // screen are wrapped again at their next use.
  if (cache.entries.size() >= WrapCache::kMaxEntries || cache.text_bytes + bytes > WrapCache::kMaxTextBytes) {
    cache.entries.clear();
    cache.text_bytes = 0;
  }
  // A text too big for the limit by itself is wrapped and returned but not stored, which keeps the
  // byte total within bounds.
  if (bytes <= WrapCache::kMaxTextBytes) {
    cache.text_bytes += bytes;
    cache.entries.emplace(std::move(key), rows);
  }
  return rows;
}

TooltipLayout layout_tooltip(UiCtx& ui, const FrameLayout& layout, std::span<const TooltipLine> lines, bool icon,
                             double anchor_x, double anchor_y) {
  const float s = layout.ui;
  const float W = 230 * s, E = 10 * s, I = icon ? 44 * s : 0;
  TooltipLayout out;
  float y = 0;
  for (size_t n = 0; n < lines.size(); ++n) {
    const TooltipLine& line = lines[n];
    const float p = ui_text_px(line.size, s);
    // The third line starts below both the heading and the icon. At scale 1, headings of 16 and 14
    // pixels end at 37.5, so it starts at max(37.5, 44) + 4 = 48.
    if (n == 2) y = std::max(y, I) + 4 * s;
    const ColouredText run{line.text, line.colour};
    for (const auto& row : wrap_text_runs(ui, std::span(&run, 1), p, W - 2 * E - (n < 2 ? I : 0), 0)) {
      std::string joined;
      for (const ColouredText& piece : row) joined += piece.text;
      // Positions stay relative to the text area for now: where the panel goes depends on its
      // height, known after the last row.
      out.rows.push_back(TooltipRow{std::move(joined), p, line.colour, line.font, 0, y});
      y += p * 1.25f;
    }
  }
  const float H = std::max(y, I) + 2 * E;

  float x = static_cast<float>(anchor_x) + 16 * s;
  // With a width of 800 and the pointer at 700, 716 + 230 passes the edge, so the panel moves to
  // 700 - 230 - 8 = 462.
  if (layout.width < x + W) x = static_cast<float>(anchor_x) - W - 8 * s;
  x = std::max(x, 0.0f);
  float y0 = static_cast<float>(anchor_y) + 8 * s;
  if (layout.height < y0 + H) y0 = std::max(layout.height - H, 0.0f);
  out.panel = UiRect{x, y0, W, H};
  for (size_t k = 0; k < out.rows.size(); ++k) {
    TooltipRow& row = out.rows[k];
    // The first two rows sit beside the icon while they are level with it.
    const float indent = k < 2 && row.y < I ? I : 0;
    row.x = x + E + indent;
    // Added last, because the indent test above compares the row's offset within the text area
    // with the icon's height.
    row.y += y0 + E;
  }
  return out;
}

void draw_tooltip(UiCtx& ui, const FrameLayout& layout, std::span<const TooltipLine> lines,
                  std::optional<uint16_t> icon, std::optional<uint32_t> border, double anchor_x, double anchor_y) {
  const float s = layout.ui;
  const TooltipLayout placed = layout_tooltip(ui, layout, lines, icon.has_value(), anchor_x, anchor_y);
  const auto [x, y0, W, H] = placed.panel;

  render::Renderer& r = ui.renderer;
  // Six overlapping translucent rectangles, reaching 12 down to 2 design pixels out, add up to a
  // shadow that is densest near the panel.
  for (int k = 6; k >= 1; --k) {
    const float d = 2 * s * static_cast<float>(k);
    draw_rounded_rect(r, {x - d, y0 - d + 4.2f * s, W + 2 * d, H + 2 * d}, 8 * s + d, 0x000000, 0.7f / 6, 0x000000,
                      0.7f / 6);
  }
  const uint32_t rim = border.value_or(kDefaultBorder);
  draw_rounded_rect(r, {x, y0, W, H}, 8 * s, rim, 0.9f, scaled(rim, 0.75f), 0.9f);
  // The rim is what the smaller body leaves uncovered, so it is kept at least one pixel wide at
  // scales below 1.
  const float b = std::max(s, 1.0f);
  draw_rounded_rect(r, {x + b, y0 + b, W - 2 * b, H - 2 * b}, std::max(8 * s - b, 0.0f), 0x1F1733, 0.97f, 0x161025,
                    0.98f);
  if (border) draw_rounded_rect(r, {x + s, y0 + s, W - 2 * s, 40 * s}, 7 * s, *border, 0.22f, *border, 0);
  if (icon) draw_item_icon(ui, *icon, 60, x + 30 * s, y0 + 30 * s, 0.9f * s);
  for (const TooltipRow& row : placed.rows) draw_shadowed_text(ui, row.text, row.x, row.y, row.px, row.font, row.colour);
}

void draw_item_tooltip(UiCtx& ui, const FrameLayout& layout, int32_t item_type,
                       const world::WorldObject* player, uint8_t slot_kind, double anchor_x,
                       double anchor_y) {
  const std::vector<TooltipLine> lines = build_item_tooltip(ui.definitions, item_type, player, slot_kind);
  // A type outside 16 bits gets neither picture nor name colour, while its lines are still built
  // from the full number.
  const std::optional<uint16_t> type = item_definition_type(item_type);
  draw_tooltip(ui, layout, lines, type, type ? item_name_color(ui.definitions, *type) : std::nullopt,
               anchor_x, anchor_y);
}

}  // namespace qlm::app

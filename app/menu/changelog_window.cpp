/*
 * Runs a scrolling changelog window and the toast that leads to it. Each draw wraps the entries
 * into rows, works out how far the list can scroll and stores the panel and close button
 * rectangles. Keys, wheel and clicks then work on what the last draw stored, so a draw has to come
 * first for them to match the screen. The toast likewise records its rectangle only when it is
 * drawn as a link, and clicking it opens the window, which in turn drops the toast.
 */
#include "menu/changelog_window.hpp"

#include "gfx/text.hpp"
#include "gfx/ui.hpp"
#include "hud/text_wrap.hpp"
#include "gfx/ui_colours.hpp"
#include "menu/menu_widgets.hpp"
#include "menu/sky.hpp"
#include "release/version.hpp"
#include "render/renderer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <fmt/format.h>

namespace qlm::app {
namespace {

constexpr std::string_view kToastLink = "See what's new";
constexpr uint32_t kBadgeFill = 0x5BE3A0;
constexpr uint32_t kBadgeText = 0x0B2414;
constexpr uint32_t kInstalledFill = 0x2E2448;
constexpr uint32_t kCloseHover = 0xFF3D5A;
constexpr uint32_t kCloseRest = 0x2E2448;

// One line of the list with its own height. Scrolling counts these rows, not pixels, so the list
// always starts on a whole row.
struct Row {
  enum class Kind : uint8_t { Heading, Line, Gap } kind = Kind::Gap;
  std::string text;  // the version of a heading, the text of a line
  std::string date;
  // A view without an owner, valid because changelog_badge returns only string literals.
  std::optional<std::string_view> badge;
  // Set on the first wrapped line of a change, the one that gets the bullet.
  bool first_line = false;
  float height = 0;
};

// A square whose corner radius is half its side comes out as a circle.
void fill_circle(render::Renderer& renderer, float cx, float cy, float radius, uint32_t colour, float alpha) {
  draw_rounded_rect(renderer, {cx - radius, cy - radius, 2 * radius, 2 * radius}, radius, colour, alpha, colour,
                    alpha);
}

// A bar of the solid block from the centre along (dx, dy) both ways, `thickness` wide.
void draw_bar(render::Renderer& renderer, float cx, float cy, float dx, float dy, float thickness) {
  const float length = std::sqrt(dx * dx + dy * dy);
  // The direction turned by a right angle and scaled to the thickness: (10, 10) at thickness 2
  // gives about (-1.41, 1.41). The direction must not be zero, as its length is the divisor.
  const float nx = -dy / length * thickness, ny = dx / length * thickness;
  // The quad starts at a corner, so half of both edge vectors is taken off the centre.
  const render::QuadTransform transform{{cx - dx / 2 - nx / 2, cy - dy / 2 - ny / 2}, {dx, dy, nx, ny}};
  renderer.push_sprite(renderer.white, {0, 0, 1, 1}, transform, render::ColourTransform{},
                       render::SpriteFilter::None);
}

}  // namespace

std::optional<std::string_view> changelog_badge(std::string_view version,
                                                const std::optional<std::string>& ready_version) {
  const std::string_view installed = release::client_version();
  if (version == installed) return "Installed";
  // With 2.1 installed and 2.2 ready, 2.2 starts at the next portal, 2.3 is coming soon and 2.0
  // gets no badge. Without a ready version every newer entry is coming soon.
  if (release::compare_versions(version, installed) > 0) {
    if (ready_version && release::compare_versions(version, *ready_version) <= 0) return "Starts at your next portal";
    return "Coming soon";
  }
  return std::nullopt;
}

void ChangelogWindow::open_window() {
  open = true;
  scroll = 0;
  // Dropped here so that the toast does not come back once the window is closed.
  toast_text.reset();
  toast_advice.reset();
}

void ChangelogWindow::handle_key(KeyIndex key) {
  if (!open) return;
  switch (key) {
    case key::Enter:
    case key::NumpadEnter:
    case key::Escape: open = false; break;
    case key::Home: scroll = 0; break;
    case key::PageDown: scroll = std::min(scroll + 8, max_scroll); break;
    // The scroll position is unsigned, so it is compared before subtracting; going below zero
    // would wrap to a huge row.
    case key::PageUp: scroll = scroll < 8 ? 0 : scroll - 8; break;
    case key::ArrowDown: scroll = std::min(scroll + 1, max_scroll); break;
    case key::ArrowUp:
      if (scroll > 0) --scroll;
      break;
    default: break;
  }
}

// Positive lines move towards the top, three rows each: from row 5, two lines aim at -1 and stop
// at 0.
void ChangelogWindow::wheel(int32_t lines) {
  if (!open) return;
  // In 64 bits, so a huge step or row count cannot overflow.
  const int64_t target = static_cast<int64_t>(std::min<uint64_t>(scroll, INT32_MAX)) - 3 * int64_t{lines};
  const int64_t last = static_cast<int64_t>(std::min<uint64_t>(max_scroll, INT32_MAX));
  scroll = static_cast<uint64_t>(std::clamp<int64_t>(target, 0, last));
}

bool ChangelogWindow::click(double x, double y) {
  if (open) {
    // A press on the cross or beside the panel closes the window. One inside the panel does
    // nothing, but is still reported as taken so that it goes no further.
    if (point_in(close_rect, x, y) || !point_in(panel_rect, x, y)) open = false;
    return true;
  }
  if (toast_rect && point_in(*toast_rect, x, y)) {
    open_window();
    return true;
  }
  return false;
}

float toast_width(UiCtx& ui, std::string_view text, float scale, const std::optional<std::string>& advice) {
  // The same text size as in draw_toast and toast_height; the three must stay equal or the text
  // will not fit its box.
  const float g = std::max(std::round(14 * scale), 9.0f);
  const std::string_view second = advice ? std::string_view(*advice) : kToastLink;
  // The wider line decides, plus 14 pixels at scale 1 on either side.
  return std::max(menu_text_width(ui, text, g, 1), menu_text_width(ui, second, g, 1)) + 28 * scale;
}

// Two lines of 1.45 times the text size and 7 scaled pixels above and below: 54.6 at scale 1.
float toast_height(float scale) { return 14 * scale + 2.9f * std::max(std::round(14 * scale), 9.0f); }

ToastCorner menu_toast_corner(Screen screen, float width, float height, float s, float toast_w, float toast_h,
                              std::span<const MenuHitRegion> regions) {
  const float left = 16 * s, top = 16 * s, right = width - 16 * s - toast_w,
              bottom = height - 16 * s - toast_h;
  const std::array<ToastCorner, 4> corners =
      screen == Screen::CharSelect
          ? std::array<ToastCorner, 4>{{{left, bottom}, {right, bottom}, {right, top}, {left, top}}}
          : std::array<ToastCorner, 4>{{{left, top}, {left, bottom}, {right, top}, {right, bottom}}};
  // The comparisons are strict, so rectangles that merely touch do not collide: a toast 100 wide
  // at x = 16 is clear of a region starting at 116.
  const auto free = [&](const ToastCorner& c) {
    return std::none_of(regions.begin(), regions.end(), [&](const MenuHitRegion& r) {
      return r.x < c.x + toast_w && c.x < r.x + r.w && r.y < c.y + toast_h && c.y < r.y + r.h;
    });
  };
  const auto found = std::find_if(corners.begin(), corners.end(), free);
  return found == corners.end() ? corners.front() : *found;
}

void ChangelogWindow::draw_toast(UiCtx& ui, float x, float y, float scale, double pointer_x, double pointer_y,
                                 uint32_t now_ms) {
  // Cleared first, so that every early return leaves nothing to click.
  toast_rect.reset();
  if (!toast_text) return;
  // Subtracting unsigned and reading the result as signed survives a wrap of the millisecond
  // clock, as long as the two times are less than 2^31 ms apart.
  const int32_t remaining = static_cast<int32_t>(static_cast<uint32_t>(toast_expiry_ms) - now_ms);
  if (remaining <= 0 || open) {
    toast_text.reset();
    toast_advice.reset();
    return;
  }
  // Opaque until the last second, then fading: 600 ms left gives 0.6.
  const float a = std::min(static_cast<float>(remaining) / 1000, 1.0f);
  const float g = std::max(std::round(14 * scale), 9.0f);
  const float tw = toast_width(ui, *toast_text, scale, toast_advice);
  const float th = toast_height(scale);
  const UiRect rect{x, y, tw, th};
  const bool hovered = !toast_advice && point_in(rect, pointer_x, pointer_y);

  // Until it fades, the toast's body is opaque and hides its shadow's middle.
  draw_soft_shadow(ui.renderer, rect, 8 * scale, 10 * scale, 0.4f * a / 6 * 1.4f,
                   a >= 1 ? std::optional(rounded_rect_cover(rect, 8 * scale)) : std::nullopt);
  const uint32_t top = hovered ? ui_colour::kAccent : 0x44365F;
  draw_rounded_rect(ui.renderer, rect, 8 * scale, top, a, scaled(top, 0.75f), a);
  const float b = std::max(scale, 1.0f);
  // Inset by the border width, so the rectangle drawn before it shows as a rim; the inner radius
  // shrinks with it but not below zero.
  draw_rounded_rect(ui.renderer, {x + b, y + b, tw - 2 * b, th - 2 * b}, std::max(8 * scale - b, 0.0f), 0x1F1733,
                    0.95f * a, 0x161025, 0.95f * a);
  draw_shadowed_text(ui, *toast_text, x + 14 * scale, y + 7 * scale, g, 1, ui_colour::kMainText);
  if (toast_advice) {
    draw_shadowed_text(ui, *toast_advice, x + 14 * scale, y + 7 * scale + 1.45f * g, g, 1,
                       ui_colour::kMainText);
    // Leaves before toast_rect is set, so a toast with advice cannot be clicked.
    return;
  }
  draw_shadowed_text(ui, kToastLink, x + 14 * scale, y + 7 * scale + 1.45f * g, g, 1,
                     hovered ? ui_colour::kAccentHover : ui_colour::kAccent);
  toast_rect = rect;
}

void ChangelogWindow::draw(UiCtx& ui, float width, float height, std::span<const release::Entry> entries,
                           const std::optional<std::string>& ready_version, double pointer_x, double pointer_y) {
  if (!open) return;
  const float s = menu_scale(width, height);
  const float R = std::max(std::round(14 * s), 9.0f);
  const float Hs = std::max(std::round(17 * s), 10.0f);
  const float Z = std::max(std::round(12 * s), 8.0f);
  const float W = std::min(640 * s, width - 32);
  const float H = std::max(std::min(height - 80 * s, 760 * s), 200.0f);
  const float px = (width - W) / 2, py = (height - H) / 2;
  // The list starts 94 s below the panel's top and ends 26 s above its bottom, which together make
  // the 120 s taken from H.
  const float cx = px + 26 * s, ly = py + 94 * s, V = H - 120 * s;

  panel_rect = {px, py, W, H};
  fill_rect_around(ui.renderer, {0, 0, width, height}, window_panel_cover(panel_rect, s), 0x000000, 0.55f);
  draw_window_panel(ui.renderer, panel_rect, s);
  draw_shadowed_text(ui, "What's new", cx, py + 20 * s, std::round(24 * s), 1, ui_colour::kMainText);
  draw_shadowed_text(ui, fmt::format("You're playing version {}", release::client_version()), cx, py + 54 * s,
                     std::round(13 * s), 0, ui_colour::kSecondaryText);

  close_rect = {px + W - 44 * s, py + 16 * s, 28 * s, 28 * s};
  const float close_cx = close_rect.x + 14 * s, close_cy = close_rect.y + 14 * s;
  fill_circle(ui.renderer, close_cx, close_cy, 14 * s,
              point_in(close_rect, pointer_x, pointer_y) ? kCloseHover : kCloseRest, 0.95f);
  const float bar = std::max(2 * s, 1.5f);
  // Two crossing diagonals form the close button's cross.
  draw_bar(ui.renderer, close_cx, close_cy, 10 * s, 10 * s, bar);
  draw_bar(ui.renderer, close_cx, close_cy, 10 * s, -10 * s, bar);
  ui.renderer.fill_rect(cx, py + 80 * s, W - 52 * s, std::max(s, 1.0f), ui_colour::kRule, 1);

  std::vector<Row> rows;
  for (const release::Entry& entry : entries) {
    rows.push_back({Row::Kind::Heading, entry.version, entry.date, changelog_badge(entry.version, ready_version),
                    false, 1.9f * Hs});
    for (const std::string& change : entry.changes) {
      bool first = true;
      // The wrap width leaves out the 48 s before the text, 26 s of margin and 22 s for the
      // bullet, and 26 s on the right.
      for (std::string& line : wrap_text_lines(ui, change, R, W - 74 * s)) {
        rows.push_back({Row::Kind::Line, std::move(line), {}, std::nullopt, first, 1.45f * R});
        first = false;
      }
    }
    rows.push_back({Row::Kind::Gap, {}, {}, std::nullopt, false, 0.9f * R});
  }

  float tail = 0;
  // Walks back from the end while rows still fit in V; what remains is the furthest first row. Ten
  // rows of 20 in a height of 70 leave three visible, so it ends at 7. If everything fits it
  // reaches 0.
  max_scroll = rows.size();
  while (max_scroll > 0 && tail + rows[max_scroll - 1].height <= V) tail += rows[--max_scroll].height;
  // The limit may have shrunk since the last input, for example after a resize.
  scroll = std::min(scroll, max_scroll);

  float yy = ly;
  for (size_t i = static_cast<size_t>(scroll); i < rows.size(); ++i) {
    const Row& row = rows[i];
    // Rows are drawn whole or not at all. The half pixel absorbs rounding, since these heights are
    // added in another order than in the fit above.
    if (yy + row.height > ly + V + 0.5f) break;
    switch (row.kind) {
      case Row::Kind::Heading: {
        const std::string heading = fmt::format("Version {}", row.text);
        draw_shadowed_text(ui, heading, cx, yy + 2 * s, Hs, 1, ui_colour::kAccent);
        if (row.badge) {
          const float tv = menu_text_width(ui, heading, Hs, 1);
          const float tb = menu_text_width(ui, *row.badge, Z, 1);
          // Compares the badge's text, so this literal must stay identical to the one
          // changelog_badge returns.
          const bool installed = *row.badge == "Installed";
          const UiRect pill{cx + tv + 12 * s, yy + 3 * s, tb + 16 * s, 1.5f * Z};
          const uint32_t fill = installed ? kInstalledFill : kBadgeFill;
          draw_rounded_rect(ui.renderer, pill, 0.75f * Z, fill, 0.95f, fill, 0.95f);
          draw_shadowed_text(ui, *row.badge, pill.x + 8 * s, yy + 3 * s + 0.18f * Z, Z, 1,
                             installed ? ui_colour::kSecondaryText : kBadgeText);
        }
        if (!row.date.empty()) {
          const float dw = menu_text_width(ui, row.date, Z, 0);
          draw_shadowed_text(ui, row.date, px + W - 26 * s - dw, yy + 5 * s, Z, 0, ui_colour::kHint);
        }
        break;
      }
      case Row::Kind::Line:
        if (row.first_line) {
          fill_circle(ui.renderer, cx + 4 * s + 2.5f * s, yy + R / 2 - 2.5f * s + s + 2.5f * s, 2.5f * s,
                      ui_colour::kSecondaryText, 1);
        }
        draw_shadowed_text(ui, row.text, cx + 22 * s, yy, R, 0, ui_colour::kMainText);
        break;
      case Row::Kind::Gap: break;
    }
    yy += row.height;
  }

  if (max_scroll > 0) {
    const UiRect track{px + W - 12 * s, ly, 4 * s, V};
    draw_rounded_rect(ui.renderer, track, 2 * s, 0xFFFFFF, 0.06f, 0xFFFFFF, 0.06f);
    const float n = static_cast<float>(rows.size());
    const uint64_t shown = rows.size() - max_scroll;
    // No row counts as shown when even the last is taller than V; 1 is used then.
    const float k = static_cast<float>(shown == 0 ? 1 : shown);
    // The thumb's share counts rows, not their heights: 3 of 10 rows in a 300 pixel track give 90.
    // The minimum keeps it visible in long lists.
    const float thumb = std::max(k / n * V, 24 * s);
    // Scales over the track left free by the thumb, so at max_scroll its lower end meets the
    // track's.
    const float top = ly + (V - thumb) * static_cast<float>(scroll) / static_cast<float>(max_scroll);
    draw_rounded_rect(ui.renderer, {track.x, top, track.w, thumb}, 2 * s, ui_colour::kHint, 0.9f,
                      ui_colour::kHint, 0.9f);
  }
}

}  // namespace qlm::app

/*
 * Draws the menu's shared widgets anew each frame and records where they can be clicked. A
 * clickable widget measures its text, places it, draws it and then appends a region to
 * menu.hit_regions; a text field may also append a map from characters to x positions. Nothing
 * here empties those lists, so they must be fresh when a frame starts. Notices go through a
 * wrapping step whose result is kept in menu.notice_lines, which the form panel and the notice box
 * share so that their sizes agree.
 */
#include "menu/menu_widgets.hpp"

#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "gfx/text.hpp"
#include "gfx/ui_colours.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace qlm::app {
namespace {

using namespace ui_colour;

constexpr char32_t kBullet = U'\u2022';
// Half a blink period: the caret shows for 530 ms and is then hidden for 530 ms.
constexpr int32_t kCaretBlinkMs = 530;

// Gives one entry per code point, so indices into the result are caret positions, not byte
// offsets. The loop relies on next_code_point moving `at` forward.
std::vector<char32_t> decode(std::string_view text) {
  std::vector<char32_t> chars;
  for (size_t at = 0; at < text.size();) chars.push_back(base::next_code_point(text, at));
  return chars;
}

std::string encode(std::span<const char32_t> chars) {
  std::string out;
  for (char32_t c : chars) base::append_utf8(out, c);
  return out;
}

// The first shown character and one past the last, from the caret alone: the caret is always
// shown, the run ends at it where the text does not fit, and takes as much after it as fits.
struct VisibleRun {
  // Keeps first <= caret <= end, with `end` exclusive; the caret lookup in draw_text_field depends
  // on it.
  size_t first, end;
};
// With six advances of 10 and room 35, caret 5 gives [2, 5): 30 fits before the caret and a fourth
// character does not. Caret 1 gives [0, 3). The caret must not exceed advances.size().
VisibleRun visible_run(const std::vector<float>& advances, size_t caret, float room) {
  auto width = [&](size_t from, size_t to) {
    float w = 0;
    for (size_t k = from; k < to; ++k) w += advances[k];
    return w;
  };
  // Stands when not even an empty run fits, which happens with a negative room.
  size_t first = caret;
  for (size_t j = 0; j <= caret; ++j) {
    if (width(j, caret) <= room) {
      first = j;
      break;
    }
  }
  size_t end = caret;
  while (end < advances.size() && width(first, end + 1) <= room) ++end;
  return {first, end};
}

}  // namespace

// Right and bottom edges are outside, so two rectangles that meet at an edge never both hold a
// point, and one of zero width or height holds none.
bool point_in(UiRect rect, double x, double y) {
  const auto px = static_cast<float>(x), py = static_cast<float>(y);
  return rect.x <= px && px < rect.x + rect.w && rect.y <= py && py < rect.y + rect.h;
}

bool MenuFrame::pointer_in(UiRect rect) const { return point_in(rect, pointer_x, pointer_y); }

float menu_text_width(UiCtx& ui, std::string_view text, float size, uint8_t font) {
  return text_advance(ui.glyphs, ui.fonts, ui.renderer, text, pixel_size(size), font);
}

// A plain sum of single advances, so neighbouring ranges add up; draw_text_field relies on this
// when it measures characters one by one and adds them.
float text_range_width(UiCtx& ui, std::span<const char32_t> chars, size_t from, size_t to, float size) {
  const uint32_t px = pixel_size(size);
  float width = 0;
  for (size_t k = from; k < to; ++k) {
    width += glyph_sprite(ui.glyphs, ui.fonts, ui.renderer, GlyphKey{static_cast<uint32_t>(chars[k]), px, 0}).advance;
  }
  return width;
}

// Arguments keep their defaults; the caller fills them in afterwards, as draw_text_field does with
// arg_u64.
MenuHitRegion region_for(MenuAction action, UiRect rect) {
  MenuHitRegion region;
  region.action = action;
  region.x = rect.x, region.y = rect.y, region.w = rect.w, region.h = rect.h;
  return region;
}

// The passed region's rectangle is overwritten with `rect`, so callers need to set just its action
// and arguments.
void menu_button(MenuState& menu, MenuFrame& frame, UiRect rect, std::string_view label, uint8_t style,
                 MenuHitRegion region) {
  draw_button(frame.ui, rect, label, style, frame.pointer_in(rect), frame.s);
  region.x = rect.x, region.y = rect.y, region.w = rect.w, region.h = rect.h;
  menu.hit_regions.push_back(region);
}

// With s = 1 and y = 100 the label is at 100, the box spans 120 to 158 and the returned y is 172,
// which leaves a gap of 14 between fields.
float draw_text_field(MenuState& menu, UiCtx& ui, size_t field, std::string_view label,
                      std::string_view placeholder, float x, float y, float width, float s, uint32_t now,
                      const std::optional<std::string>& problem) {
  const TextEdit& editor = menu.fields[field];
  const bool focused = menu.focused_field == field;
  draw_shadowed_text(ui, label, x, y, std::max(std::round(13 * s), 9.0f), 1, kSecondaryText);
  // A `problem` that is present but empty still wins over the cut message, and then no note is
  // drawn.
  const std::string note = problem ? *problem
                           : editor.last_loss == InsertLoss::CutAtLimit
                               ? fmt::format("Cut at {} characters", editor.max_chars)
                               : std::string();
  if (!note.empty()) {
    const float n = std::max(std::round(12 * s), 9.0f);
    draw_shadowed_text(ui, note, x + width - menu_text_width(ui, note, n, 0), y + 1 * s, n, 0, kError);
  }
  const UiRect box{x, y + 20 * s, width, 38 * s};
  draw_field_frame(ui.renderer, box, focused, s);

  const float t = std::max(std::round(16 * s), 10.0f);
  // Centres a line taken as 1.22 t high in the box: for s = 1 and t = 16 that is 19.52 of 38, so
  // 9.24 is left above it.
  const float u = y + 20 * s + (38 * s - 1.22f * t) / 2;
  const float v = x + 12 * s;
  const float room = width - 24 * s;

  // A focused empty field takes the other branch, so it still gets a caret and a layout, whose
  // positions then hold just v.
  if (!focused && editor.text.empty()) {
    draw_shadowed_text(ui, placeholder, v, u, t, 0, kHint);
  } else {
    std::vector<char32_t> chars = decode(editor.text);
    // Masking comes before measuring so that the caret, selection and layout match the bullets
    // drawn. One bullet per character keeps the indices those of the real text.
    if (is_masked_field(field)) std::fill(chars.begin(), chars.end(), kBullet);
    const size_t n = chars.size();
    // visible_run reads the advances before the caret, so a caret past the text's end has to be
    // pulled back first.
    const size_t caret = std::min(n, editor.caret);

    std::vector<float> advances(n);
    for (size_t k = 0; k < n; ++k) advances[k] = text_range_width(ui, chars, k, k + 1, t);
    const VisibleRun run = visible_run(advances, caret, room);

    // Positions get one entry more than there are shown characters: each left edge, then the last
    // right edge. From v = 100, advances 8 and 9 give 100, 108, 117.
    FieldGlyphLayout layout{field, run.first, {}};
    float w = 0;
    layout.positions.push_back(v);
    for (size_t k = run.first; k < run.end; ++k) {
      w += advances[k];
      layout.positions.push_back(v + w);
    }
    auto slot_x = [&](size_t index) { return layout.positions[index - run.first]; };

    // The anchor may lie on either side of the caret. Both ends are clamped to the shown run: with
    // run [2, 5), anchor 0 and caret 4 highlight 2 to 4. It is drawn before the text so that the
    // glyphs lie on top.
    if (focused && editor.anchor && *editor.anchor != editor.caret) {
      const size_t lo = std::clamp(std::min(*editor.anchor, editor.caret), run.first, run.end);
      const size_t hi = std::clamp(std::max(*editor.anchor, editor.caret), run.first, run.end);
      if (lo < hi) {
        draw_rounded_rect(ui.renderer, {slot_x(lo), u - s, slot_x(hi) - slot_x(lo), 1.25f * t}, 2 * s, kAccent, 0.35f,
                          kAccent, 0.35f);
      }
    }
    const std::span<const char32_t> shown(chars.data() + run.first, run.end - run.first);
    draw_shadowed_text(ui, encode(shown), v, u, t, 0, kMainText);
    // Shown for 0 to 529 ms, hidden for 530 to 1059. Once the clock passes the int32_t range the
    // cast goes negative and the remainder is 0 or -1, so the test against 0 still alternates.
    if (focused && (static_cast<int32_t>(now) / kCaretBlinkMs) % 2 == 0) {
      draw_rounded_rect(ui.renderer, {slot_x(caret), u, std::max(1.5f * s, 1.0f), 1.2f * t}, 0, kMainText, 1,
                        kMainText, 1);
    }
    // Must follow the last slot_x call, which reads layout.positions.
    menu.field_layouts.push_back(std::move(layout));
  }

  MenuHitRegion region = region_for(MenuAction::FocusField, box);
  region.arg_u64 = field;
  menu.hit_regions.push_back(region);
  return y + 72 * s;
}

// Prompt and link are centred as a pair: widths 60 and 40 around 200 start at 150 and 210. No gap
// is added, so a space between them has to come from the texts.
void draw_prompt_link(MenuState& menu, UiCtx& ui, MenuHitRegion link_region, float centre_x, float y,
                      std::string_view prompt, std::string_view link, float size, double pointer_x,
                      double pointer_y) {
  const float pw = menu_text_width(ui, prompt, size, 0);
  const float lw = menu_text_width(ui, link, size, 1);
  const float x0 = centre_x - (pw + lw) / 2;
  const float xl = x0 + pw;
  const auto px = static_cast<float>(pointer_x), py = static_cast<float>(pointer_y);
  // The same rectangle as the region pushed below, so the link lights up exactly where it can be
  // clicked.
  const bool over = xl <= px && px < xl + lw && y <= py && py < y + 1.3f * size;
  draw_shadowed_text(ui, prompt, x0, y, size, 0, kSecondaryText);
  draw_shadowed_text(ui, link, xl, y, size, 1, over ? kAccentHover : kAccent);
  link_region.x = xl, link_region.y = y, link_region.w = lw, link_region.h = 1.3f * size;
  menu.hit_regions.push_back(link_region);
}

// Fills lines greedily. If width counts characters and room is 5, "ab cd efghijk" becomes "ab cd",
// "efghi", "jk". Text that is empty or all white space gives no lines.
std::vector<std::string> break_notice_lines(std::string_view text, float room,
                                            const std::function<float(std::string_view)>& width) {
  std::vector<std::string> words(1);
  for (size_t at = 0; at < text.size();) {
    const size_t start = at;
    const char32_t c = base::next_code_point(text, at);
    if (base::is_white_space(c)) {
      // A new word starts only after a non-empty one, so runs of spaces add no empty words; one
      // left open at the end is popped below.
      if (!words.back().empty()) words.emplace_back();
    } else {
      words.back().append(text.substr(start, at - start));
    }
  }
  if (words.back().empty()) words.pop_back();

  std::vector<std::string> lines;
  std::string line;
  for (const std::string& word : words) {
    const std::string candidate = line.empty() ? word : line + " " + word;
    if (width(candidate) <= room) {
      line = candidate;
      continue;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    line.clear();
    // A word that would fit alone also comes through here and is simply rebuilt as the new line.
    for (size_t at = 0; at < word.size();) {
      const size_t start = at;
      base::next_code_point(word, at);
      const std::string_view ch = std::string_view(word).substr(start, at - start);
      line.append(ch);
      // The minimum of two characters lets one that is wider than the room keep its own line;
      // without it an empty line would be pushed first.
      if (width(line) > room && base::code_point_count(line) >= 2) {
        line.resize(line.size() - ch.size());
        lines.push_back(std::move(line));
        line.assign(ch);
      }
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

namespace {

float notice_text_px(float s) { return std::max(std::round(14 * s), 9.0f); }

// The notice's lines at the box's text size, wrapped again only when the notice or the room changed.
const NoticeLines& wrapped_notice(MenuState& menu, UiCtx& ui, float width, float s) {
  const float t = notice_text_px(s);
  const float room = width - 24 * s;
  NoticeLines& wrapped = menu.notice_lines;
  // Requires menu.notice to be set; both callers return early without one. They pass the same
  // width and s within a form, so the second call finds the lines ready.
  if (!wrapped.made || wrapped.text != *menu.notice || wrapped.size != t || wrapped.room != room) {
    auto bold_width = [&](std::string_view text) { return menu_text_width(ui, text, t, 1); };
    wrapped.lines = break_notice_lines(*menu.notice, room, bold_width);
    wrapped.widths.clear();
    for (const std::string& line : wrapped.lines) wrapped.widths.push_back(bold_width(line));
    wrapped.text = *menu.notice;
    wrapped.size = t;
    wrapped.room = room;
    wrapped.made = true;
  }
  return wrapped;
}

}  // namespace

// With s = 1 and two lines, the box is 2 * 18.2 + 8 = 44.4 high and the panel grows by 58.4,
// leaving 14 below the box. The height formula must stay equal to the one in draw_notice_box.
void draw_form_panel_with_notice(MenuState& menu, UiCtx& ui, UiRect rect, float s) {
  if (!menu.notice) return draw_window_panel(ui.renderer, rect, s);
  const float lines = static_cast<float>(wrapped_notice(menu, ui, rect.w, s).lines.size());
  const float box_h = lines * 1.3f * notice_text_px(s) + 8 * s;
  draw_window_panel(ui.renderer, {rect.x, rect.y, rect.w, rect.h + box_h + 14 * s}, s);
  // draw_notice_box starts its box 4 s above the given y, so this offset puts the box's top
  // exactly at the bottom of `rect`.
  draw_notice_box(menu, ui, rect.x + rect.w / 2, rect.y + rect.h + 4 * s, rect.w, s);
}

void draw_notice_box(MenuState& menu, UiCtx& ui, float centre_x, float top_y, float width, float s) {
  if (!menu.notice) return;
  const float t = notice_text_px(s);
  const NoticeLines& wrapped = wrapped_notice(menu, ui, width, s);
  const std::vector<std::string>& lines = wrapped.lines;
  const std::vector<float>& widths = wrapped.widths;
  float widest = 0;
  for (const float w : widths) widest = std::max(widest, w);
  const float step = 1.3f * t;
  const uint32_t accent = menu.notice_is_error ? kError : kInformation;
  const uint32_t colour = toward_white(accent, 0.35f);
  // The box shrinks to the widest line plus 12 s on each side, while each line is centred by its
  // own stored width.
  const UiRect box{centre_x - widest / 2 - 12 * s, top_y - 4 * s, widest + 24 * s,
                   static_cast<float>(lines.size()) * step + 8 * s};
  draw_rounded_rect(ui.renderer, box, 6 * s, 0x161025, 0.92f, 0x161025, 0.92f);
  draw_rounded_rect(ui.renderer, box, 6 * s, accent, 0.16f, accent, 0.16f);
  for (size_t k = 0; k < lines.size(); ++k) {
    draw_shadowed_text(ui, lines[k], centre_x - widths[k] / 2, top_y + static_cast<float>(k) * step, t, 1, colour);
  }
}

}  // namespace qlm::app

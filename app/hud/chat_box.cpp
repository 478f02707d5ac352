/*
 * Draws the chat log and the input line, and reports where the pressable sender names ended up.
 * Each frame the metrics are derived from the window layout, the input line is drawn if open, and
 * the log lines are placed above it. Messages become coloured runs, are wrapped from the newest
 * backwards, cut to the scrolled window, and then measured and positioned. That layout is kept in
 * the glyph cache's panel memo under a key made of its inputs, so an unchanged chat skips wrapping
 * and measuring. Anything new that affects the layout must therefore also go into the key.
 */
#include "hud/chat_box.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <any>
#include <cmath>
#include <string>

#include "base/numbers.hpp"
#include "base/utf8.hpp"
#include "gfx/emote_text.hpp"
#include "gfx/ui.hpp"
#include "gfx/ui_colours.hpp"
#include "hud/input_box.hpp"
#include "hud/quest_board.hpp"
#include "hud/tooltip_draw.hpp"
#include "keys/text_edit.hpp"
#include "render/renderer.hpp"
#include "session/game.hpp"
#include "session/playable_classes.hpp"
#include "view/frame_layout.hpp"
#include "view/world_labels.hpp"

namespace qlm::app {
namespace {

constexpr uint32_t kInputText = 0xF1ECFF;
constexpr uint32_t kWhisper = 0x00F0FF;
constexpr uint32_t kAnnouncement = 0xFFFF00;  // plain notices and "@" senders
constexpr uint32_t kServerName = 0xFFA800;    // "#" senders

// Senders whose name is never shown: only their text, in their colour.
struct SpecialSender {
  // Compared with the whole sender name, so a name that merely contains one of these is treated as
  // ordinary.
  std::string_view name;
  uint32_t colour;
};
// The empty name has to be listed: without it a plain notice would reach the ordinary branch of
// chat_line_runs and be drawn with an empty "<> " before it.
constexpr SpecialSender kSpecialSenders[] = {
    {"", kAnnouncement}, {"&", 0xCCBB00}, {"*Help*", 0xFF5B05}, {"*Error*", 0xFF0000}, {"*Client*", 0x0000FF}};

struct InputLine {
  float top = 0;  // the box's top
  float text_y = 0;
};

// Places the input box 10 scaled pixels above the window's bottom and centres the text in it,
// taking the text as 1.22 font sizes high. With scale 1, font 14, line height 18 and a height of
// 700, the top is 700 - 10 - 18 - 12 = 660 and the text starts at 660 + (30 - 17.08) / 2 = 666.46.
InputLine input_line_position(const ChatBoxMetrics& m, float height) {
  const float s = m.s, f = m.font_px, L = m.line_h;
  const float top = height - 10 * s - L - 12 * s;
  return {top, top + (L + 12 * s - 1.22f * f) / 2};
}

// The text starts at 18 scaled pixels and the box at 10, so the extra 16 of width leave 8 on
// either side of the text.
UiRect input_box(const ChatBoxMetrics& m, const InputLine& at) {
  return {10 * m.s, at.top, m.width + 16 * m.s, m.line_h + 12 * m.s};
}

void draw_input_line(UiCtx& ui, const ChatBoxMetrics& m, const InputLine& at, const TextEdit& input,
                     uint32_t now_ms) {
  const float s = m.s, f = m.font_px, W = m.width;
  render::Renderer& r = ui.renderer;
  const UiRect box = input_box(m, at);
  // Painted back to front: a faint glow 3 pixels wider on each side, the border as a full
  // rectangle, then the dark inside over it. Changing the order would cover the text's ground with
  // the border colour.
  draw_rounded_rect(r, {box.x - 3 * s, box.y - 3 * s, box.w + 6 * s, box.h + 6 * s}, 8 * s, ui_colour::kAccent, 0.18f, ui_colour::kAccent,
                    0.18f);
  draw_rounded_rect(r, box, 5 * s, ui_colour::kAccent, 1, 0xBF5C2E, 1);
  // The border stays at least one pixel wide at small scales, and the inner corner radius shrinks
  // by the same width so that the two curves run parallel.
  const float b = std::max(s, 1.0f);
  draw_rounded_rect(r, {box.x + b, box.y + b, box.w - 2 * b, box.h - 2 * b}, std::max(5 * s - b, 0.0f), 0x0C0915,
                    0.95f, 0x1B1823, 0.95f);

  const float x0 = 18 * s;
  if (input.text.empty()) draw_shadowed_text(ui, "Say something, or /help", x0, at.text_y, f, 0, 0x7A7096);
  // Runs for empty text too, because it gives the caret's place.
  const float caret_at = draw_edited_text(ui, input, x0, at.text_y, f, 0, kInputText, W);
  // The caret blinks in halves of 530 ms: shown from 0 to 529, hidden from 530 to 1059, and so on.
  if ((now_ms / 530) % 2 == 0)
    r.fill_rect(std::round(caret_at), at.text_y, std::max(std::round(f / 14), 1.0f), 1.2f * f, kInputText, 1);
  if (input.last_loss == InsertLoss::CutAtLimit) {
    // The paste did not fit: the line says where it stopped, over the box's right end.
    const std::string note = fmt::format("Cut at {} characters", input.max_chars);
    const float note_px = std::max(std::round(f * 0.85f), 9.0f);
    const float note_w = ui.text_width(note, note_px);
    // Right-aligned by its measured width, so the note ends 6 scaled pixels inside the box's right
    // edge whatever number it prints.
    const float nx = box.x + box.w - note_w - 6 * s, ny = box.y - 8 * s - 1.22f * note_px;
    // On a plate of its own, so that it reads over any ground.
    draw_rounded_rect(r, {nx - 6 * s, ny - 2 * s, note_w + 12 * s, 1.22f * note_px + 4 * s}, 4 * s, 0x0C0915,
                      0.9f, 0x0C0915, 0.9f);
    draw_shadowed_text(ui, note, nx, ny, note_px, 0, toward_white(ui_colour::kError, 0.35f));
  }
}

// A drawn "<name> " run that a press can open the player menu on.
std::optional<std::string_view> clickable_name(const ColouredText& run, std::string_view own_name) {
  // The result is a view into the run's text, so a caller that keeps the name longer than the run
  // must copy it.
  const std::string_view text = run.text;
  if (text.size() < 3 || !text.starts_with('<') || !text.ends_with("> ")) return std::nullopt;
  // chat_line_runs has already removed the "#" or "@", so the colour is what still tells these
  // senders from players.
  if (run.colour == kAnnouncement || run.colour == kServerName) return std::nullopt;
  // Drops the leading "<" and the trailing "> ": "<Bob> " has 6 characters, and 3 of them from
  // index 1 give "Bob". The length test above keeps the subtraction from wrapping below zero.
  const std::string_view name = text.substr(1, text.size() - 3);
  if (name.empty() || name == own_name) return std::nullopt;
  return name;
}

}  // namespace

// Derives all measures from the UI scale and the window. At a height of 720 and a scale of 720/700
// the font is round(14.4) = 14, a line is round(18.2) = 18, and floor(288 / 18) = 16 lines fit.
ChatBoxMetrics chat_box_metrics(const FrameLayout& layout) {
  ChatBoxMetrics m;
  m.s = layout.ui;
  m.font_px = std::max(std::round(14 * m.s), 9.0f);
  m.line_h = std::round(1.3f * m.font_px);
  // The lines take up to 40% of the window's height. The floor of 3 is applied before the cast, so
  // a tiny window still gives a usable count.
  m.lines = static_cast<size_t>(std::max(std::floor(0.4f * layout.height / m.line_h), 3.0f));
  // The width keeps clear of the side panel and stops at 620 scaled pixels. The minimum of 120 is
  // applied last and wins, even where the panel leaves less room.
  m.width = std::max(std::min(layout.panel_x - 36 * m.s, 620 * m.s), 120.0f);
  m.star_indent = 19 * m.font_px / 15;
  m.badge_scale = m.font_px / 15;
  return m;
}

// Built from the same two helpers as the drawing, so the reported box and the drawn one can't
// drift apart.
UiRect chat_input_box(const FrameLayout& layout) {
  const ChatBoxMetrics m = chat_box_metrics(layout);
  return input_box(m, input_line_position(m, layout.height));
}

// Decides in two steps: the sender picks the name and the colours, then a recipient overrides both
// colours. The order matters, since a guild or party message takes its channel's colour even from
// a "#" or "@" sender.
std::vector<ColouredText> chat_line_runs(const ChatLine& line, std::string_view own_name) {
  // A colour of 0 stands for none given and becomes green for names and white for text, so a
  // message can't ask for pure black.
  uint32_t name_colour = line.name_color == 0 ? 0x00FF00 : line.name_color == 0x123456 ? 0x00FE00 : line.name_color;
  uint32_t text_colour = line.text_color == 0 ? 0xFFFFFF : line.text_color;
  std::optional<std::string_view> name;
  const auto special = std::find_if(std::begin(kSpecialSenders), std::end(kSpecialSenders),
                                    [&](const SpecialSender& sender) { return sender.name == line.name; });
  // `name` stays unset here, which is what leaves out the "<...> " run further down.
  if (special != std::end(kSpecialSenders)) {
    text_colour = special->colour;
  } else if (line.name.starts_with('#')) {
    name = std::string_view(line.name).substr(1);
    name_colour = kServerName;
  } else if (line.name.starts_with('@')) {
    name = std::string_view(line.name).substr(1);
    name_colour = text_colour = kAnnouncement;
  } else {
    name = line.name;
  }

  std::vector<ColouredText> runs;
  if (line.recipient == "*Guild*") {
    name_colour = text_colour = 0xA6FF5D;
  } else if (line.recipient == "*Party*") {
    name_colour = text_colour = 0x78A0FF;
  } else if (!line.recipient.empty()) {
    name_colour = text_colour = kWhisper;
    // A whisper the player sent shows whom it went to: from "Tester" to "Bob", with "Tester" as
    // own name, it reads "To: ", "<Bob> " and the text. A received one keeps its sender's name.
    if (line.name == own_name) {
      runs.push_back({"To: ", kWhisper});
      name = line.recipient;
    }
  }
  if (name) runs.push_back({fmt::format("<{}> ", *name), name_colour});
  runs.push_back({line.text, text_colour});
  return runs;
}

std::string newer_lines_note(size_t hidden) { return fmt::format("{} newer lines below (Page Down)", hidden); }

namespace {

// The rows the box wants: the shown ones and those scrolled past.
size_t chat_rows_needed(const ChatBoxMetrics& m, const ChatBoxState& state) {
  // Scrolled rows are counted as well because they must be wrapped before they can be dropped: 16
  // lines with a scroll of 7 need 23 rows.
  return m.lines + state.scroll.value_or(0);
}

// The one walk over the log lines that can show, newest first: while `more()` wants rows, and
// within the fade unless the box is open or scrolled. The layout and its cache key both take it.
template <class More, class Visit>
void walk_showable_lines(const ChatBoxState& state, More&& more, Visit&& visit) {
  // A scroll of 0 also turns the fade off, as the test is whether a scroll is set and not how far
  // it goes.
  const bool fade = !state.input && !state.scroll;
  const auto now = static_cast<int32_t>(state.now_ms);
  // `more()` is asked between messages, not between rows, so a long message can overshoot the
  // wanted count and the caller has to trim.
  for (auto line = state.log.rbegin(); line != state.log.rend() && more(); ++line) {
    // Stops instead of skipping, so an old line also hides those logged before it, whatever their
    // times. A line of exactly kChatFadeMs still shows.
    if (fade && base::wrap_sub(now, line->time) > kChatFadeMs) break;
    visit(*line);
  }
}

}  // namespace

ChatDisplay chat_display_lines(UiCtx& ui, const ChatBoxMetrics& m, const ChatBoxState& state) {
  const size_t need = chat_rows_needed(m, state);
  std::vector<ChatDisplayLine> newest_first;
  walk_showable_lines(
      state, [&] { return newest_first.size() < need; },
      [&](const ChatLine& line) {
        const std::vector<ColouredText> runs = chat_line_runs(line, state.own_name);
        // A negative star count means that the sender has no badge.
        const bool starred = line.stars >= 0;
        WrappedRows rows = wrap_text_runs(ui, runs, m.font_px, m.width, starred ? m.star_indent : 0);
        // A message's rows are added last to first to keep the whole list bottom up: three rows go
        // in as 2, 1, 0. Row 0, the message's top one, carries the badge.
        for (size_t k = rows.size(); k-- > 0;)
          newest_first.push_back({std::move(rows[k]), starred && k == 0, line.stars});
      });
  ChatDisplay display;
  const size_t count = newest_first.size();
  // Limits the scroll so that the box stays full where there are rows enough. With 30 rows and 16
  // lines a scroll of 500 becomes 14; with fewer rows than lines it becomes 0.
  display.hidden_below = state.scroll ? std::min<size_t>(*state.scroll, count - std::min(count, m.lines)) : 0;
  const auto first = newest_first.begin() + static_cast<ptrdiff_t>(display.hidden_below);
  const auto last = first + static_cast<ptrdiff_t>(std::min(m.lines, count - display.hidden_below));
  display.lines.assign(std::make_move_iterator(first), std::make_move_iterator(last));
  return display;
}

namespace {

// What the box's lines came to: their rows, each run's measure and left end, the widest row and
// the sender names a press may open.
struct ChatPanelLayout {
  ChatDisplay display;
  std::vector<TextMeasure> measures;  // one per run, row after row
  // Parallel to `measures`: both are flat lists, read with one running index over all rows.
  std::vector<float> run_x;
  float width_max = 0;
  std::vector<ChatNameRegion> regions;
  // Stays 0 while no row has a badge, as nothing reads the count then.
  size_t classes = 0;  // the star badges' colours count the playable classes
};

// Row 0 is the lowest, and 5 scaled pixels of padding lie under it. With bottom 710, scale 1 and
// line height 18, row 0 starts at 687 and row 1 at 669.
float row_top(const ChatBoxMetrics& m, float bottom, size_t row) {
  return bottom - 5 * m.s - m.line_h * static_cast<float>(row + 1);
}

// Everything the layout depends on: the measures, the place, the state and the log lines that
// can be shown (a line takes one row at least, so no more lines than rows are needed).
void chat_layout_key(std::string& key, const UiCtx& ui, const ChatBoxMetrics& m, const ChatBoxState& state,
                     float bottom) {
  key.clear();
  for (const float value : {m.s, m.font_px, m.line_h, m.width, m.star_indent, bottom})
    append_key_bytes(key, value);
  append_key_bytes(key, m.lines);
  append_key_bytes(key, ui.renderer.page_size);
  // Whether the input is open is enough, because its text and caret are drawn anew each frame,
  // outside the kept layout.
  append_key_bytes(key, state.input != nullptr);
  // Stored apart from the value, since no scroll and a scroll of 0 differ: the latter stops the
  // fade.
  append_key_bytes(key, state.scroll.has_value());
  append_key_bytes(key, state.scroll.value_or(0));
  append_key_text(key, state.own_name);
  const size_t need = chat_rows_needed(m, state);
  size_t taken = 0;
  // The clock is left out of the key on purpose of reuse: time matters through the lines that the
  // fade lets pass, and those are what gets added here. When a line fades out the key changes with
  // it.
  walk_showable_lines(
      state, [&] { return taken < need; },
      [&](const ChatLine& line) {
        ++taken;
        append_key_text(key, line.name);
        append_key_text(key, line.recipient);
        append_key_text(key, line.text);
        append_key_bytes(key, line.name_color);
        append_key_bytes(key, line.text_color);
        append_key_bytes(key, line.stars);
      });
}

ChatPanelLayout lay_out_chat_panel(UiCtx& ui, const ChatBoxMetrics& m, const ChatBoxState& state,
                                   float bottom) {
  ChatPanelLayout out;
  out.display = chat_display_lines(ui, m, state);
  for (size_t j = 0; j < out.display.lines.size(); ++j) {
    const ChatDisplayLine& line = out.display.lines[j];
    const float top = row_top(m, bottom, j);
    // The badge's room moves the text right and also counts in the width, so the background covers
    // badge and text together.
    float x = 18 * m.s + (line.badge ? m.star_indent : 0);
    float width = line.badge ? m.star_indent : 0;
    for (const ColouredText& run : line.runs) {
      const TextMeasure measure =
          measure_text_with_emotes(ui.sprites, ui.fonts, ui.glyphs, ui.renderer, run.text, m.font_px, 0);
      out.measures.push_back(measure);
      out.run_x.push_back(x);
      if (const std::optional<std::string_view> name = clickable_name(run, state.own_name))
        out.regions.push_back({std::string(*name), x, top, measure.width, m.line_h});
      x += measure.width;
      width += measure.width;
    }
    out.width_max = std::max(out.width_max, width);
    // Counted at the first badge and then reused for the other rows, so a chat without badges
    // skips the lookup.
    if (line.badge && out.classes == 0) out.classes = playable_classes(ui.definitions).size();
  }
  return out;
}

// The layout of this frame: the kept one while nothing it depends on changed.
const ChatPanelLayout& chat_panel_layout(UiCtx& ui, const ChatBoxMetrics& m, const ChatBoxState& state,
                                         float bottom) {
  PanelMemo& memo = ui.glyphs.panels["chat box"];
  std::string key;
  key.reserve(memo.key.size());
  chat_layout_key(key, ui, m, state, bottom);
  // The cast gives null while the memo is empty or holds another type, so the first frame falls
  // through to a fresh layout.
  if (const auto* kept = std::any_cast<ChatPanelLayout>(&memo.layout); kept && key == memo.key) return *kept;
  memo.layout = lay_out_chat_panel(ui, m, state, bottom);
  memo.key = std::move(key);
  // The reference points into the memo and holds until the panel is laid out again or the memo is
  // cleared; the caller uses it within one frame.
  return *std::any_cast<ChatPanelLayout>(&memo.layout);
}

}  // namespace

std::vector<ChatNameRegion> draw_chat_panel(UiCtx& ui, const FrameLayout& layout, const ChatBoxState& state) {
  const ChatBoxMetrics m = chat_box_metrics(layout);
  const float s = m.s, f = m.font_px, L = m.line_h;
  const InputLine input_at = input_line_position(m, layout.height);
  if (state.input) draw_input_line(ui, m, input_at, *state.input, state.now_ms);

  // The lines end 6 scaled pixels above the open input box, or take its place near the window's
  // bottom while it is closed.
  const float bottom = state.input ? input_at.top - 6 * s : layout.height - 10 * s;
  const ChatPanelLayout& laid = chat_panel_layout(ui, m, state, bottom);
  const ChatDisplay& display = laid.display;
  // The input line is already drawn by now, so an empty log leaves out just the background and the
  // rows.
  if (display.lines.empty()) return {};
  const bool fade = !state.input && !state.scroll;

  const auto k = static_cast<float>(display.lines.size());
  // The 10 extra pixels are 5 above and 5 below the rows, and must agree with the padding in
  // row_top.
  const float background_top = bottom - (k * L + 10 * s);
  draw_rounded_rect(ui.renderer, {10 * s, background_top, laid.width_max + 16 * s, k * L + 10 * s}, 6 * s, 0,
                    fade ? 0.32f : 0.55f, 0, fade ? 0.32f : 0.55f);
  if (display.hidden_below > 0) {
    const float g = std::max(std::round(11 * s), 9.0f);
    draw_shadowed_text(ui, newer_lines_note(display.hidden_below), 18 * s, background_top - 1.4f * g, g, 1,
                       0xB3A9CC);
  }

  // Steps through the flat measures and positions. It has to advance once for each run, in the
  // same order as lay_out_chat_panel added them, before either way of drawing is taken.
  size_t next_run = 0;
  std::vector<PlacedRun> placed;
  for (size_t j = 0; j < display.lines.size(); ++j) {
    const ChatDisplayLine& line = display.lines[j];
    const float top = row_top(m, bottom, j);
    if (line.badge) {
      draw_star_badge(ui.renderer, 18 * s + 8 * m.badge_scale, top + L / 2, m.badge_scale,
                      rank_star_colour(line.stars, laid.classes));
    }
    // A line without emotes is plain runs, which the glyph cache keeps drawn; emotes move.
    placed.clear();
    // One emote anywhere in the row sends all of its runs down the slower path, which is given the
    // clock.
    bool emote = false;
    for (const ColouredText& run : line.runs) {
      emote = emote || laid.measures[next_run].emote;
      placed.push_back({run.text, laid.run_x[next_run], top, TextStyle{f, run.colour, 0}});
      ++next_run;
    }
    if (!emote) {
      draw_text_block(ui.glyphs, ui.fonts, ui.renderer, placed);
      continue;
    }
    for (const PlacedRun& run : placed) {
      draw_text_with_emotes(ui.sprites, ui.fonts, ui.glyphs, ui.renderer, run.text, run.x, run.y, run.style,
                            static_cast<int32_t>(state.now_ms));
    }
  }
  return laid.regions;
}

}  // namespace qlm::app

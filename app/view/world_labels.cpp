/*
 * Turns an object's screen point, its state and the design scale s into bars, icon rows, rising
 * texts, balloons and names. Layout functions do the arithmetic and word wrapping, and
 * LabelPainter's methods push the resulting shapes from back to front, since later ones cover
 * earlier ones. Names also keep state between calls in their NameLabel, so one that stays put is
 * replayed from stored records instead of being laid out again.
 */
#include "view/world_labels.hpp"

#include <algorithm>
#include <cmath>

#include "base/numbers.hpp"
#include "base/utf8.hpp"
#include "gfx/emote_text.hpp"
#include "gfx/redraw.hpp"
#include "gfx/text.hpp"
#include "gfx/ui.hpp"
#include "render/renderer.hpp"
#include "view/name_labels.hpp"

namespace qlm::app {
namespace {

constexpr std::array<uint32_t, 5> kStarBands{0x8A98DE, 0x314DDB, 0xC1272D, 0xF7931E, 0xFFFF00};

// A solid triangle over the white block.
void fill_triangle(render::Renderer& renderer, std::array<render::Point, 3> corners, uint32_t colour, float alpha) {
  // All three corners sample the middle of the white block, so the texture adds no detail and the
  // vertex colour alone shows.
  const render::Point centre{0.5f, 0.5f};
  const auto c = render::colour_rgba(colour, alpha);
  renderer.push_triangle(renderer.white, corners, {centre, centre, centre}, {c, c, c}, false);
}

// Whole pixels with a floor: 14 at s = 0.5 rounds to 7 and is raised to 9 when least is 9.
float text_size(float design, float s, float least) { return std::max(std::round(design * s), least); }

}  // namespace

uint32_t condition_icon_scale(float s) {
  const uint32_t n = base::sat_u32(std::round(1.5 * static_cast<double>(s)));
  return n == 0 ? 1 : n;
}

float condition_icon_left(float anchor_x, uint32_t k, uint32_t i, uint32_t n, uint32_t w) {
  // The step follows the icon scale, not w, so icons may overlap: at n = 2 it is 19, and three
  // icons 20 wide around x = 100 get lefts 71, 90 and 109.
  const float step = static_cast<float>(8 * n + 3);
  return std::round(anchor_x - static_cast<float>(k) * step / 2 + (static_cast<float>(i) + 0.5f) * step -
                    static_cast<float>(w) / 2);
}

uint32_t health_bar_colour(float ratio) {
  if (ratio < 0.2f) return 0xE01010;
  if (ratio < 0.5f) return 0xFF8010;
  return 0x10FF00;
}

HealthBar health_bar(int32_t hp, int32_t max, bool player, bool other_player, float x, float y, float s) {
  // A monster's ratio can't pass 1 after this. A player's can, at 150 of 100 for instance, so the
  // fill width is capped below.
  if (!player) max = std::max(max, hp);
  const float yoff = other_player ? 21.0f : 5.0f;
  HealthBar bar;
  bar.back = {x - 20 * s - 1.2f * s, y + yoff * s - 1.2f * s, 40 * s + 2.4f * s, 5 * s + 2.4f * s};
  // A max of 0 would divide by zero; with no hit points left, just the back remains.
  if (hp > 0 && max > 0) {
    const float r = static_cast<float>(hp) / static_cast<float>(max);
    bar.fill_colour = health_bar_colour(r);
    bar.fill = BarRect{x - 20 * s, y + yoff * s, 40 * s * std::min(r, 1.0f), 5 * s};
  }
  return bar;
}

uint32_t rank_star_colour(int32_t stars, size_t playable_classes) {
  if (stars > 99) return kManyStarsColour;
  // Whole-number division picks the band: 30 stars over 14 classes give 2. Zero classes count as
  // one, which avoids dividing by zero.
  const int64_t band = int64_t{stars} / static_cast<int64_t>(std::max<size_t>(playable_classes, 1));
  return kStarBands[static_cast<size_t>(std::clamp<int64_t>(band, 0, 4))];
}

std::vector<std::string> balloon_lines(std::string_view text, float wrap,
                                       const std::function<float(std::string_view)>& width) {
  std::vector<std::string> lines(1);
  // A word on a line of its own: pieces that fit go on lines before its rest.
  const auto start_line_with = [&](std::string_view word) {
    // Gives the offset one character past at, held to the word's end so that substr and
    // remove_prefix stay in range.
    const auto after = [&](size_t at) {
      base::next_code_point(word, at);
      return std::min(at, word.size());
    };
    while (width(word) > wrap) {
      size_t end = after(0);  // the longest start that fits, one character at least
      for (size_t longer = after(end); end < word.size() && width(word.substr(0, longer)) <= wrap;
           longer = after(longer))
        end = longer;
      // Taken when one remaining character is wider than wrap. Splitting it off would leave an
      // empty line after it.
      if (end == word.size()) break;
      lines.back() = word.substr(0, end);
      lines.emplace_back();
      word.remove_prefix(end);
    }
    lines.back() = word;
  };
  size_t from = 0;
  while (true) {
    const size_t space = text.find(' ', from);
    const std::string_view word = text.substr(from, space == std::string_view::npos ? std::string_view::npos : space - from);
    // This reference dies when lines grows, so the branch that adds a line must not use it
    // afterwards.
    std::string& last = lines.back();
    // An empty last line takes the word without a space before it, so leading spaces in the text
    // vanish.
    if (last.empty()) {
      start_line_with(word);
    } else {
      std::string candidate = last + ' ';
      candidate += word;
      if (width(candidate) > wrap) {
        lines.emplace_back();
        start_line_with(word);
      } else {
        last = std::move(candidate);
      }
    }
    if (space == std::string_view::npos) break;
    from = space + 1;
  }
  return lines;
}

// The balloon grows upwards from a bottom edge that doesn't depend on the line count. With y =
// 300, s = 1 and no size, that edge is 300 - 40 - 20 = 240; size 200 doubles the 40 and gives 200.
BalloonBody balloon_body(float x, float y, std::optional<int32_t> size, float widest, size_t lines, float s) {
  BalloonBody body;
  // Must match the size speech_balloon measures its lines with before calling this, or text and
  // box no longer fit each other.
  body.font_size = text_size(14, s, 9);
  body.line_height = 1.2f * body.font_size;
  const float hoff = (size ? static_cast<float>(*size) / 100.0f * 40.0f : 40.0f) * s;
  const float top = y - hoff - 20 * s;
  const float m = static_cast<float>(lines);
  body.x = x - widest / 2 - 6 * s;
  body.y = top - m * body.line_height - 12 * s;
  body.w = widest + 12 * s;
  body.h = m * body.line_height + 12 * s;
  return body;
}

uint32_t other_player_name_colour(const NameRelation& relation) {
  if (relation.same_group) return 0xFFC0CB;
  if (relation.same_guild) return 0xA6FF5D;
  if (relation.gold) return 0xFCDF00;
  return 0xFFFFFF;
}

void fill_bevelled_rect(render::Renderer& renderer, float x, float y, float w, float h, float g, uint32_t colour,
                        float alpha) {
  const std::array<render::Point, 8> p{{{x, y + g},
                                        {x + g, y},
                                        {x + w - g, y},
                                        {x + w, y + g},
                                        {x + w, y + h - g},
                                        {x + w - g, y + h},
                                        {x + g, y + h},
                                        {x, y + h - g}}};
  // The triangles share edges without overlapping, so a translucent fill has one even tone. This
  // needs g to be at most half of w and of h.
  for (size_t j = 1; j <= 6; ++j) fill_triangle(renderer, {p[0], p[j], p[j + 1]}, colour, alpha);
}

void LabelPainter::condition_icons(uint64_t conditions, float anchor_x, float anchor_y) {
  if (conditions == 0 || world::has_condition(conditions, world::ConditionEffect::Paused)) return;
  std::vector<IconRef> refs;
  for (const world::ConditionIcon& icon : world::condition_icons(conditions, now)) {
    refs.push_back(IconRef{icon.sheet, icon.icon});
  }
  if (refs.empty()) return;
  const uint32_t n = condition_icon_scale(s);
  std::vector<RedrawnSprite> icons;
  OutlinedIcons made = build_outlined_icon(refs, sprites, redraw, renderer, n);
  while (auto icon = made.next()) icons.push_back(*icon);
  const auto k = static_cast<uint32_t>(icons.size());
  for (uint32_t i = 0; i < k; ++i) {
    const RedrawnSprite& icon = icons[i];
    const float w = static_cast<float>(icon.width), h = static_cast<float>(icon.height);
    const float left = condition_icon_left(anchor_x, k, i, n, icon.width);
    const float top = std::round(anchor_y - h / 2);
    renderer.push_sprite(icon.rect, {0, 0, 1, 1}, render::QuadTransform{{left, top}, {w, 0, 0, h}},
                         render::ColourTransform{}, render::SpriteFilter::None);
  }
}

void LabelPainter::health_bar(const HealthBar& bar) {
  renderer.fill_rect(bar.back.x, bar.back.y, bar.back.w, bar.back.h, 0x111111, 1.0f);
  if (bar.fill) renderer.fill_rect(bar.fill->x, bar.fill->y, bar.fill->w, bar.fill->h, bar.fill_colour, 1.0f);
}

void LabelPainter::floating_text(std::string_view text, uint32_t colour, float x, float y, int32_t start) {
  const TextStyle style{text_size(18, s, 10), colour, 1};
  // wrap_sub keeps the age right when the millisecond counter overflows. At age 500 the text
  // stands (20 + 55) * s above the point.
  const float age = static_cast<float>(base::wrap_sub(now, start));
  draw_text_centered(glyphs, fonts, renderer, text, x, y - (age / 1000 * 40 + 55) * s, style);
}

void LabelPainter::speech_balloon(const Balloon& balloon, float x, float y, std::optional<int32_t> size) {
  const float fs = text_size(14, s, 9);
  auto width = [&](std::string_view line) {
    return text_width_with_emotes(sprites, fonts, glyphs, renderer, line, fs, 0);
  };
  const std::vector<std::string> lines = balloon_lines(balloon.text, 150 * s, width);
  float widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, width(line));
  const BalloonBody b = balloon_body(x, y, size, widest, lines.size(), s);
  const float bottom = b.y + b.h;
  fill_bevelled_rect(renderer, b.x - 2 * s, b.y - 2 * s, b.w + 4 * s, b.h + 4 * s, 5 * s, 0x000000, 0.35f);
  fill_bevelled_rect(renderer, b.x, b.y, b.w, b.h, 4 * s, balloon.border, 1);
  fill_bevelled_rect(renderer, b.x + s, b.y + s, b.w - 2 * s, b.h - 2 * s, 3 * s, balloon.fill, 1);
  fill_triangle(renderer, {{{x - 8 * s, bottom - s}, {x + 8 * s, bottom - s}, {x, bottom + 11 * s}}}, balloon.border,
                1);
  // This starts at bottom - 2 s, above the body fill's lower edge at bottom - s, and so covers the
  // border line between body and tail.
  fill_triangle(renderer, {{{x - 6 * s, bottom - 2 * s}, {x + 6 * s, bottom - 2 * s}, {x, bottom + 8 * s}}},
                balloon.fill, 1);
  const TextStyle style{fs, balloon.text_colour, 0};
  for (size_t i = 0; i < lines.size(); ++i) {
    draw_text_with_emotes(sprites, fonts, glyphs, renderer, lines[i], b.x + 6 * s,
                          b.y + 6 * s + static_cast<float>(i) * b.line_height, style, now);
  }
}

float LabelPainter::name_size() const { return text_size(16, s, 9); }

float LabelPainter::name_width(std::string_view name) {
  return text_advance(glyphs, fonts, renderer, name, pixel_size(name_size()), 1);
}

// Replays the kept records if place, scale and page size still match. Otherwise it draws the
// label, and keeps it whole once it has been drawn twice running at the same point, which spares
// moving labels the copying.
void LabelPainter::name(NameLabel& label, float x, float y) {
  StillLabel& still = label.still;
  // A page_size of 0 marks still as empty. Name, colour and star aren't compared, so code that
  // changes one must also clear still.page_size.
  if (still.page_size == renderer.page_size && still.page_size != 0 && still.x == x && still.y == y &&
      still.s == s) {
    renderer.push_sprite_block(still.records, std::span(still.groups).first(still.group_count), still.place);
    return;
  }
  const bool again = label.drawn && label.last_x == x && label.last_y == y;
  label.drawn = true;
  label.last_x = x;
  label.last_y = y;
  // Marks taken before drawing let records_since pick out what this call adds, star included.
  const size_t first = renderer.instance_count(), first_batch = renderer.batches.size();
  const TextStyle style{name_size(), label.colour, 1};
  if (!label.star) {
    draw_text_run_kept(glyphs, fonts, renderer, label.name, x - label.width * 0.5f, y, style, label.run);
  } else {
    // Star and name are centred as one block. With s = 1 and a width of 60, off is -40, the star's
    // centre is x - 30 and the name runs from x - 20 to x + 40.
    const float off = -(20 * s + label.width) / 2;
    draw_star_badge_cached(redraw, renderer, x + off + 10 * s, y + 12 * s, s, *label.star);
    // Centred on x + off + 20 s + width / 2 as drawn from its left end, without measuring it again.
    draw_text_run_kept(glyphs, fonts, renderer, label.name, x + off + 20 * s, y, style, label.run);
  }
  // Only a name whose glyphs are all drawn (and so kept) is kept whole.
  still.page_size = 0;
  std::vector<std::pair<uint16_t, uint32_t>> groups;
  // still.page_size is already 0 here, so returning early leaves nothing to replay, whatever state
  // still.records is in.
  if (!again || label.run.page_size != renderer.page_size ||
      !records_since(renderer, first, first_batch, still.records, groups) || groups.size() > still.groups.size()) {
    return;
  }
  std::copy(groups.begin(), groups.end(), still.groups.begin());
  still.group_count = static_cast<uint8_t>(groups.size());
  still.x = x;
  still.y = y;
  still.s = s;
  still.page_size = renderer.page_size;
  still.place = {};
  // The glyphs alone are laid out again should the label move: a crowd standing about keeps one
  // copy of its names' records, not two.
  label.run = KeptTextRun{};
}

}  // namespace qlm::app

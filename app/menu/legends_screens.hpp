#pragma once
// The fame lists: the legends (best of the week, the month and all time, and the recent deaths,
// in four tabs, scrolling when the panel is short) and the account's own graveyard. Rows of the
// recent deaths and of the graveyard open a memorial.

#include "menu/menu_widgets.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qlm::app {

// The line under a list longer than its panel: where the shown rows stand among n.
struct LegendsFooter {
  std::string text;
  uint32_t colour = 0;
};
LegendsFooter legends_footer(uint64_t scroll, uint64_t shown, uint64_t n);

// How long ago a recent death was ("just now" up to 59 s, then minutes, hours, "yesterday", days).
std::string death_age_text(int64_t seconds);
// A graveyard entry's day: "today", "yesterday" or "{} days ago"; future dates count as today.
std::string graveyard_day_text(int64_t now, int64_t date);

// The text cut to fit `limit` with "…" added; unchanged when it fits. Never shorter than four
// characters and the ellipsis.
std::string shorten_to_fit(std::string_view text, float limit,
                           const std::function<float(std::string_view)>& width);

void draw_legends(MenuState& menu, MenuFrame& frame);
void draw_graveyard(MenuState& menu, MenuFrame& frame);

}  // namespace qlm::app

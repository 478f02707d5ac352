/*
 * Turns a double into text, catching NaN before the shortest-decimal formatting.
 */
#include "hud/number_text.hpp"

#include <cmath>

#include "prefs/settings.hpp"

namespace qlm::app {

std::string number_text(double value) { return std::isnan(value) ? "NaN" : shortest_decimal(value); }

}  // namespace qlm::app

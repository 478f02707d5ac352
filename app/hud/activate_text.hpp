#pragma once
// What an item's ability does, in words: one line of English for one "Activate" element of its
// definition, and the stat names that the tooltips print.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qlm::data {
struct Element;
}

namespace qlm::app {

// The description of one "Activate" element: its kind's sentence (or the kind's own words when the
// kind is unknown), then the condition and Wisdom notes.
std::string activate_effect_lines(const data::Element& activate);

// The attribute's value, or the empty text when there is no such attribute.
std::string attr_or_empty(const std::vector<std::pair<std::string, std::string>>& attributes,
                          std::string_view name);

// "Attack", "Defense", ...; "Stat" for any id without a name.
std::string_view stat_display_name(int32_t stat);

}  // namespace qlm::app

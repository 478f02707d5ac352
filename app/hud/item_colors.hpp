#pragma once
// The colour that tells items apart at a glance: slot rims, tooltip borders and the entries of the
// trade and market windows. Read from the item's definition alone.

#include <cstdint>
#include <optional>

namespace qlm::data {
struct Definitions;
}

namespace qlm::app {

// 0xRRGGBB, or none for items that keep the neutral look (unknown types, consumables, treasure,
// things without a tier, set or slot type).
std::optional<uint32_t> item_name_color(const data::Definitions& definitions, uint16_t type);

}  // namespace qlm::app

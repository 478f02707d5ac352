#pragma once
// The stat types of world objects that the interface reads, in one table.

#include <cstdint>

namespace qlm::app::stat {

inline constexpr uint8_t kLevel = 7;
inline constexpr uint8_t kEquipment = 8;  // the first of four equipment slots
inline constexpr uint8_t kInventory = 12;  // the first of eight inventory slots
inline constexpr uint8_t kStars = 30;
inline constexpr uint8_t kName = 31;
inline constexpr uint8_t kDye1 = 32;
inline constexpr uint8_t kDye2 = 33;
inline constexpr uint8_t kMerchandise = 34;
inline constexpr uint8_t kPrice = 36;
inline constexpr uint8_t kCurrency = 40;
inline constexpr uint8_t kRankNeeded = 45;
inline constexpr uint8_t kNameChosen = 56;
inline constexpr uint8_t kGuildName = 62;
inline constexpr uint8_t kGuildRank = 63;
inline constexpr uint8_t kHealthPotions = 65;
inline constexpr uint8_t kBackpack = 67;
inline constexpr uint8_t kHasBackpack = 75;
inline constexpr uint8_t kSkin = 76;

}  // namespace qlm::app::stat

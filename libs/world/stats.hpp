#pragma once
// The stat types of world objects that the client reads, in one table.

#include <cstdint>

namespace qlm::world::stat {

inline constexpr uint8_t kMaxHitPoints = 0;
inline constexpr uint8_t kHitPoints = 1;
inline constexpr uint8_t kSize = 2;
inline constexpr uint8_t kMaxMagicPoints = 3;
inline constexpr uint8_t kMagicPoints = 4;
inline constexpr uint8_t kLevel = 7;
inline constexpr uint8_t kEquipment = 8;   // the first of four equipment slots
inline constexpr uint8_t kWeapon = 8;      // the first equipment slot holds the weapon
inline constexpr uint8_t kAbility = 9;     // and the second the ability item
inline constexpr uint8_t kInventory = 12;  // the first of eight inventory slots
inline constexpr uint8_t kAttack = 20;
inline constexpr uint8_t kDefense = 21;
inline constexpr uint8_t kSpeed = 22;
inline constexpr uint8_t kDexterity = 28;
inline constexpr uint8_t kConditions = 29;
inline constexpr uint8_t kStars = 30;
inline constexpr uint8_t kName = 31;
inline constexpr uint8_t kTexture1 = 32;
inline constexpr uint8_t kTexture2 = 33;
inline constexpr uint8_t kMerchandise = 34;
inline constexpr uint8_t kPrice = 36;
inline constexpr uint8_t kFame = 39;
inline constexpr uint8_t kCurrency = 40;
inline constexpr uint8_t kNeighbours = 41;
inline constexpr uint8_t kMerchandiseCount = 42;
inline constexpr uint8_t kMerchandiseMinutes = 43;
inline constexpr uint8_t kMerchandiseDiscount = 44;
inline constexpr uint8_t kRankNeeded = 45;
inline constexpr uint8_t kNameChosen = 56;
inline constexpr uint8_t kAltTexture = 61;
inline constexpr uint8_t kGuildName = 62;
inline constexpr uint8_t kGuildRank = 63;
inline constexpr uint8_t kHealthPotions = 65;
inline constexpr uint8_t kBackpack = 67;
inline constexpr uint8_t kHasBackpack = 75;
inline constexpr uint8_t kSkin = 76;
inline constexpr uint8_t kConditions2 = 120;
inline constexpr uint8_t kGroup = 121;
inline constexpr uint8_t kOwner = 143;  // object id of the owning player

// The stat of an object's item slot as the server numbers the slots: 0 to 11 the equipment and
// inventory, 12 up the backpack.
inline constexpr int slot_stat(uint8_t slot) { return slot < 12 ? kEquipment + slot : kBackpack - 12 + slot; }

}  // namespace qlm::world::stat

// The server's side of the apothecary's potion storage. The local world holds no stat potions
// and its account service stores none, so every storage action is answered with the reason it
// cannot be done; an upgrade is refused with what it would cost.

#include <fmt/format.h>

#include <array>
#include <string_view>

#include "world_server/world_visit.hpp"

namespace qlm::tools {
namespace {

// The storage's rows in the order the panel shows them, with the potion each stores.
struct StoredPotion {
  std::string_view name;
  int32_t item;
};
constexpr std::array<StoredPotion, 8> kStoredPotions{{{"Life", 0xAE9},
                                                      {"Mana", 0xAEA},
                                                      {"Attack", 0xA1F},
                                                      {"Defense", 0xA20},
                                                      {"Speed", 0xA21},
                                                      {"Dexterity", 0xA4C},
                                                      {"Vitality", 0xA34},
                                                      {"Wisdom", 0xA35}}};
constexpr uint8_t kStore = 0, kUpgrade = 4;
constexpr int32_t kUpgradePrice = 500;  // fame

bool carries(const PlayerState& player, int32_t item) {
  for (size_t k = 4; k < player.slots.size(); ++k)
    if (player.slots[k] == item) return true;
  return false;
}

std::string refusal(const PlayerState& player, uint8_t row, uint8_t mode) {
  if (mode == kUpgrade) {
    if (player.fame < kUpgradePrice)
      return fmt::format("An upgrade costs {} fame; you have {}.", kUpgradePrice, player.fame);
    return "The apothecary has no larger storage to offer yet.";
  }
  if (row >= kStoredPotions.size() || mode > kUpgrade) return "The apothecary does not know that request.";
  const std::string_view name = kStoredPotions[row].name;
  if (mode == kStore) {
    if (!carries(player, kStoredPotions[row].item)) return fmt::format("You carry no {} potions.", name);
    return fmt::format("The storage takes no {} potions yet.", name);
  }
  return fmt::format("You have no {} potions stored.", name);
}

}  // namespace

bool answer_storage(Visit& visit, const proto::ClientPacket& packet, int32_t) {
  const auto* storage = std::get_if<proto::client::UseStorage>(&packet);
  if (!storage) return false;
  visit.send(proto::server::Notice{1, refusal(visit.player, storage->row, storage->mode)});
  return true;
}

}  // namespace qlm::tools

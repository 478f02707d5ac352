/*
 * Copies character records between the account service's form and the world server's, and hooks
 * the two together. Loads and creations flow outwards: the service finds or makes the character
 * and played_character turns it into what the world plays. Progress flows back through
 * keep_progress, which the service runs on its own records and which may refuse. Deaths bypass
 * both and go straight to the service's death record.
 */
#include "account_service/world_link.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "testpeer/character_levels.hpp"

namespace qlm::account_service {

tools::PlayedCharacter played_character(const AccountCharacter& played) {
  const Character& character = played.character;
  // The world wants the experience at which the next level starts, hence level + 1: a level 3
  // character gets the value for level 4, which is 1600.
  tools::PlayedCharacter out{.account_id = played.account_id,
                             .account_fame = played.account_fame,
                             .object_type = character.object_type,
                             .level = character.level,
                             .exp = character.exp,
                             .exp_goal = testpeer::experience_at_level(character.level + 1),
                             .equipment = character.equipment,
                             .name = played.account_name,
                             .skin = character.texture,
                             .fame = character.fame,
                             .guild = played.account_guild};
  // Without saved belongings `carried` stays unset, so that the world hands out its starting bag
  // instead of an empty one.
  if (const auto& belongings = character.belongings) {
    tools::CarriedItems carried{.health_potions = belongings->health_potions,
                                .magic_potions = belongings->magic_potions};
    carried.inventory.fill(-1);
    for (const ListedItem& listed : belongings->listed)
      carried.listed.push_back({listed.id, listed.item, listed.price, listed.end_time});
    // The smaller of the two sizes bounds the copy: a short saved list leaves the remaining slots
    // at -1, a long one is cut off.
    std::copy_n(belongings->inventory.begin(),
                std::min(belongings->inventory.size(), carried.inventory.size()), carried.inventory.begin());
    out.carried = carried;
  }
  return out;
}

std::optional<std::string> keep_progress(const AccountStore& store, const tools::CharacterProgress& progress,
                                         Account& account, Character& character) {
  // Both checks come before the first write, so a refusal leaves the account and the character as
  // they were.
  if (account.id != progress.account_id) return "That character is another account's";
  // Only a changed, non-empty guild name is looked up. Staying in a guild that others share
  // passes, and so does leaving one.
  if (progress.guild != account.guild && !progress.guild.empty() &&
      std::any_of(store.accounts.begin(), store.accounts.end(),
                  [&](const auto& entry) { return entry.second.guild == progress.guild; }))
    return fmt::format("{} is another guild's name.", progress.guild);
  character.level = progress.level;
  character.exp = progress.exp;
  character.fame = progress.fame;
  character.equipment.assign(progress.equipment.begin(), progress.equipment.end());
  // A fresh Belongings replaces the old one, so the offers appended below don't pile up on those
  // of the last save.
  Belongings& belongings = character.belongings.emplace();
  belongings.inventory.assign(progress.carried.inventory.begin(), progress.carried.inventory.end());
  belongings.health_potions = progress.carried.health_potions;
  belongings.magic_potions = progress.carried.magic_potions;
  for (const tools::Listing& listed : progress.carried.listed)
    belongings.listed.push_back({listed.id, listed.item, listed.price, listed.end_time});
  account.name = progress.name;
  // This is the new total, not a gain: 120 fame less a purchase of 95 arrives as 25.
  account.fame = progress.account_fame;
  account.guild = progress.guild;
  return std::nullopt;
}

void link_world(tools::WorldServer& world, AccountService& service, std::string world_name) {
  world.on_character_load(
      [&service](const std::string& email, int32_t char_id) -> std::optional<tools::PlayedCharacter> {
        const auto found = service.character_of(email, char_id);
        if (!found) return std::nullopt;
        return played_character(*found);
      });
  world.on_character_create(
      [&service](const std::string& email, uint16_t class_type,
                 uint16_t skin_type) -> std::optional<std::pair<int32_t, tools::PlayedCharacter>> {
        const auto created = service.create_character(email, class_type, skin_type);
        if (!created) return std::nullopt;
        // The id travels beside the character because played_character doesn't fill one in.
        return std::pair{created->character.id, played_character(*created)};
      });
  world.on_progress([&service](const std::string& email, const tools::CharacterProgress& progress) {
    // An empty result means the change was kept; a text is the reason the world gives the player.
    return service.change_character(email, progress.char_id,
                                    [&](const AccountStore& store, Account& account, Character& character) {
                                      return keep_progress(store, progress, account, character);
                                    });
  });
  world.on_player_death([&service, world_name = std::move(world_name)](const tools::DeathRecord& death) {
    service.record_death(death.char_id, death.killed_by, world_name, death.base_fame,
                         {.shots = death.shots,
                          .shots_that_damage = death.shots_that_damage,
                          .monster_kills = death.monster_kills,
                          .god_kills = death.god_kills,
                          .tiles = death.tiles,
                          .minutes_active = death.minutes_active});
  });
}

}  // namespace qlm::account_service

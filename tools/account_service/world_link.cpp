#include "account_service/world_link.hpp"

namespace qlm::account_service {

tools::PlayedCharacter played_character(const AccountCharacter& played) {
  const Character& character = played.character;
  return {.account_id = played.account_id,
          .account_fame = played.account_fame,
          .object_type = character.object_type,
          .level = character.level,
          .exp = character.exp,
          .exp_goal = experience_at_level(character.level + 1),
          .equipment = character.equipment,
          .name = played.account_name,
          .skin = character.texture,
          .fame = character.fame};
}

void link_world(tools::WorldServer& world, AccountService& service, std::string world_name) {
  world.on_character_load([&service](const std::string& email, int32_t char_id) -> std::optional<tools::PlayedCharacter> {
    const auto found = service.character_of(email, char_id);
    if (!found) return std::nullopt;
    return played_character(*found);
  });
  world.on_character_create([&service](const std::string& email, uint16_t class_type, uint16_t skin_type)
                                -> std::optional<std::pair<int32_t, tools::PlayedCharacter>> {
    const auto created = service.create_character(email, class_type, skin_type);
    if (!created) return std::nullopt;
    return std::pair{created->character.id, played_character(*created)};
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

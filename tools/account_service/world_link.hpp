#pragma once
// The account service and a world server in one process share their records, as the real
// services do: the world plays the character the client loads as the service lists it, makes the
// characters the client creates in the service's list, saves there what a character gains and
// loses as it plays (its level, experience, fame and items, its account's name, fame and guild),
// and tells the service of every death, so that the memorial and the graveyard tell of it.

#include <optional>
#include <string>

#include "account_service/account_service.hpp"
#include "world_server/world_server.hpp"

namespace qlm::account_service {

// `service` must outlive `world`'s connections; deaths are recorded as in `world_name`.
void link_world(tools::WorldServer& world, AccountService& service, std::string world_name);

// The character as the world plays it: class, level, experience towards the next level, equipment,
// and its account's fame.
tools::PlayedCharacter played_character(const AccountCharacter& played);

// Takes what the world saves of a character into the service's records; the reason when it may
// not: the character is another account's, or the guild it founded has the name of another.
std::optional<std::string> keep_progress(const AccountStore& store, const tools::CharacterProgress& progress,
                                         Account& account, Character& character);

}  // namespace qlm::account_service

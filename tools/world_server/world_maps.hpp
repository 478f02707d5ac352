#pragma once
// The two maps of the local world as the client first sees them: the map information and the
// first update (ground, walls, townsfolk, enemies at home and the player).

#include <array>

#include "proto/server_packet.hpp"
#include "world_server/player_state.hpp"
#include "world_server/world_layout.hpp"

namespace qlm::tools {

layout::MapKind map_of_game(int32_t game_id);
proto::server::MapInfo map_info(layout::MapKind map);
// Every square's ground and every object of the map, with the player at the map's arrival.
proto::server::Update first_update(layout::MapKind map, const PlayerState& player);
layout::Spot arrival(layout::MapKind map);
// What a portal leads to (for the Reconnect that sends the player through it).
proto::server::Reconnect trip_to(layout::MapKind map, uint16_t port);

// An object at (x, y) with the given stats.
proto::server::NewObject placed_object(int32_t id, int32_t type, float x, float y,
                                       std::vector<proto::StatEntry> stats = {});
// A loot bag with its eight slots (stats 8 to 15).
proto::server::NewObject loot_bag(int32_t id, float x, float y, const std::array<int32_t, 8>& items);

}  // namespace qlm::tools

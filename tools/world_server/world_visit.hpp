#pragma once
// One connection's visit to a map of the local world and the handlers of the packets the client
// sends during it. Handlers only change the visit and queue packets in its outbox; the server's
// loop sends them. Times are milliseconds since the visit began.

#include <cstdint>
#include <optional>
#include <vector>

#include "proto/client_packet.hpp"
#include "proto/server_packet.hpp"
#include "world_server/player_state.hpp"
#include "world_server/trader.hpp"
#include "world_server/world_layout.hpp"
#include "world_server/world_objects.hpp"

namespace qlm::tools {

struct Visit {
  uint16_t port = 0;  // of this server, for the trips through portals
  layout::MapKind map = layout::MapKind::Town;
  bool joined = false;
  int32_t char_id = 0;
  PlayerState player;
  Trader trader;
  MapLife life{layout::MapKind::Town};
  std::vector<proto::ServerPacket> outbox;
  std::optional<DeathRecord> death;  // set once, when the player dies
  int32_t last_step_ms = 0;

  void send(proto::ServerPacket packet) { outbox.push_back(std::move(packet)); }
};

// A visit to the map that a greeting's game id names.
Visit begin_visit(int32_t game_id, uint16_t port, PlayerState player, Trader trader = {});

// Every packet after the greeting. Packets that nothing here answers are only recorded.
void handle_packet(Visit& visit, const proto::ClientPacket& packet, int32_t now_ms);

// One step of the map's life at a tick: the player's health and magic come back, the enemies
// move and shoot (unless held) and the second player talks.
void step_visit(Visit& visit, int32_t now_ms, bool hold_enemy_fire);

// The answers that other parts of the interface ask of the server, each in a file of its own;
// each returns whether the packet was one of its own. Every action on items is answered by an
// ItemResult, 0 when it was carried out; the next tick carries the slots as the server holds them.
bool answer_trade(Visit& visit, const proto::ClientPacket& packet, int32_t now_ms);  // trade_answers.cpp
bool answer_inventory(Visit& visit, const proto::ClientPacket& packet,
                      int32_t now_ms);                                                // inventory_answers.cpp
bool answer_market(Visit& visit, const proto::ClientPacket& packet, int32_t now_ms);  // market_answers.cpp
bool answer_npc(Visit& visit, const proto::ClientPacket& packet, int32_t now_ms);     // npc_answers.cpp
bool answer_storage(Visit& visit, const proto::ClientPacket& packet, int32_t now_ms);  // storage_answers.cpp

// The answers to a packet whose change could not be kept, instead of `answers`: each answer that
// told of a success refuses with `reason`, the rest of what the packet made is dropped, and a
// notice tells the reason when no answer does.
std::vector<proto::ServerPacket> refusals(const std::vector<proto::ServerPacket>& answers,
                                          const std::string& reason);

// The player loses `damage` health less what the player's defence stops; at none left the player
// dies, killed by `killer`.
void hurt_player(Visit& visit, int32_t damage, const std::string& killer);

}  // namespace qlm::tools

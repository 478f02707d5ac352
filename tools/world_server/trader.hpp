#pragma once
// The second player of the local world who trades with the client. It owns twelve slots of its
// own (four of equipment, eight of inventory), kept from visit to visit; a trade shows both
// sides as they are, the trader answers every change of the client's offer with its own (the
// first two items of its inventory) and accepts when the client accepts those offers: then the
// offered items change hands.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "proto/client_packet.hpp"
#include "proto/server_packet.hpp"
#include "world_server/player_state.hpp"

namespace qlm::tools {

// A trade under way: the slots of both sides as it opened and what each side offers.
struct OpenTrade {
  std::array<int32_t, 12> player_items{};
  std::array<int32_t, 12> trader_items{};
  std::vector<bool> player_offer = std::vector<bool>(12, false);
  std::vector<bool> trader_offer = std::vector<bool>(12, false);
};

struct Trader {
  // Equipment, then inventory; -1 is an empty slot.
  std::array<int32_t, 12> slots;
  std::optional<OpenTrade> open;

  Trader();
  // Opens a trade with the player as it stands now.
  proto::server::TradeStart start_trade(const PlayerState& player);
  // What the trader answers to a packet of the client about a trade (often nothing); an accepted
  // trade moves the items between `player` and the trader.
  std::vector<proto::ServerPacket> answer(PlayerState& player, const proto::ClientPacket& packet);
};

// The trader's request to trade with the client.
proto::server::TradeRequested trade_request();

}  // namespace qlm::tools

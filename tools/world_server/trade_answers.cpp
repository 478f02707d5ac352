// The server's side of trade requests and offers with the second player, who is in the town.

#include "world_server/trader.hpp"
#include "world_server/world_visit.hpp"

namespace qlm::tools {

// Returns false only for packets that are not about a trade; true means the packet was dealt with
// here, even when nothing was sent back.
bool answer_trade(Visit& visit, const proto::ClientPacket& packet, int32_t) {
  const bool about_trade = std::holds_alternative<proto::client::RequestTrade>(packet) ||
                           std::holds_alternative<proto::client::ChangeTrade>(packet) ||
                           std::holds_alternative<proto::client::AcceptTrade>(packet) ||
                           std::holds_alternative<proto::client::CancelTrade>(packet);
  if (!about_trade) return false;
  // Only a request is checked for map and name. Changes, acceptances and cancellations reach the
  // trader from either map, and it decides by whether a trade is open.
  if (const auto* request = std::get_if<proto::client::RequestTrade>(&packet);
      request && (visit.map != layout::MapKind::Town || request->player_name != layout::kRowanName)) {
    visit.send(proto::server::Notice{1, request->player_name + " is not here."});
    return true;
  }
  for (proto::ServerPacket& answer : visit.trader.answer(visit.player, packet)) visit.send(std::move(answer));
  return true;
}

}  // namespace qlm::tools

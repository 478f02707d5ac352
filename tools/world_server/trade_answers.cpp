// The server's side of trade requests and offers with the second player.

#include "world_server/trader.hpp"
#include "world_server/world_visit.hpp"

namespace qlm::tools {

bool answer_trade(Visit& visit, const proto::ClientPacket& packet, int32_t) {
  std::vector<proto::ServerPacket> answers = answer_trade_packet(packet);
  if (answers.empty()) return false;
  for (proto::ServerPacket& answer : answers) visit.send(std::move(answer));
  return true;
}

}  // namespace qlm::tools

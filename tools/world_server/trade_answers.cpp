// The server's side of trade requests and offers with the second player.

#include "world_server/world_visit.hpp"

namespace qlm::tools {

bool answer_trade(Visit&, const proto::ClientPacket&, int32_t) { return false; }

}  // namespace qlm::tools

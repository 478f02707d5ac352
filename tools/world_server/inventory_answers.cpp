// The server's side of moving items between the player's slots and containers.

#include "world_server/world_visit.hpp"

namespace qlm::tools {

bool answer_inventory(Visit&, const proto::ClientPacket&, int32_t) { return false; }

}  // namespace qlm::tools

// The server's side of the market's searches, offers and purchases.

#include "world_server/world_visit.hpp"

namespace qlm::tools {

bool answer_market(Visit&, const proto::ClientPacket&, int32_t) { return false; }

}  // namespace qlm::tools

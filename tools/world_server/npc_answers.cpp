// The server's side of the townsfolk's services.

#include "world_server/world_visit.hpp"

namespace qlm::tools {

bool answer_npc(Visit&, const proto::ClientPacket&, int32_t) { return false; }

}  // namespace qlm::tools

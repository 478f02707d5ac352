#pragma once
// The second player of the local world who trades with the client: it asks to trade, opens the
// trade when the client agrees, answers every change of the client's offer with its own and
// accepts whatever the client accepts.

#include <vector>

#include "proto/client_packet.hpp"
#include "proto/server_packet.hpp"

namespace qlm::tools {

// The trader's request to trade with the client.
proto::server::TradeRequested trade_request();
// The trade as it opens: the client's own slots and the trader's.
proto::server::TradeStart trade_start();
// What the trader answers to a packet of the client about the trade (often nothing).
std::vector<proto::ServerPacket> answer_trade_packet(const proto::ClientPacket& packet);

}  // namespace qlm::tools

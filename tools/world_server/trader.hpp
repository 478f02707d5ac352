#pragma once
// The second player of the local world who trades with the client: it asks to trade, opens the
// trade when the client agrees, answers every change of the client's offer with its own and
// accepts whatever the client accepts. It also stands for the other chatters: a line the client
// says comes back as the world's chat message.

#include <vector>

#include "proto/client_packet.hpp"
#include "proto/server_packet.hpp"

namespace qlm::tools {

inline constexpr const char* kTraderName = "Wren";

// The trader's request to trade with the client.
proto::server::TradeRequested trade_request();
// The trade as it opens: the client's own slots and the trader's.
proto::server::TradeStart trade_start();
// What the world answers to a packet of the client about chat or trade (often nothing);
// `speaker` is the client's player object, `speaker_name` its name.
std::vector<proto::ServerPacket> answer_chat_and_trade(const proto::ClientPacket& packet, int32_t speaker,
                                                       const std::string& speaker_name);

}  // namespace qlm::tools

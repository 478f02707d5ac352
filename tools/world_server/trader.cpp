#include "world_server/trader.hpp"

#include <string>

#include "world_server/world_layout.hpp"

namespace qlm::tools {
namespace {

namespace server = proto::server;
namespace client = proto::client;

constexpr int32_t kEmpty = -1;
using namespace layout::item;

proto::TradeItem item(int32_t type, bool tradeable = true, bool offered = false) {
  return {type, 0, tradeable, offered, ""};
}

// Equipment first (four slots), then eight inventory slots.
std::vector<proto::TradeItem> slots(std::vector<proto::TradeItem> equipment, std::vector<proto::TradeItem> bag) {
  equipment.resize(4, item(kEmpty));
  bag.resize(8, item(kEmpty));
  equipment.insert(equipment.end(), bag.begin(), bag.end());
  return equipment;
}

// The trader always offers its sword and its ring.
std::vector<bool> trader_offer() {
  std::vector<bool> offer(12, false);
  offer[4] = offer[5] = true;
  return offer;
}

}  // namespace

server::TradeRequested trade_request() { return {std::string(layout::kRowanName)}; }

server::TradeStart trade_start() {
  server::TradeStart start;
  // The client's wand is bound to it and cannot change hands.
  start.my_items = slots({item(kOakWand, false)}, {item(kHealthPotion), item(kMagicPotion), item(kHealthPotion, false)});
  start.partner_name = std::string(layout::kRowanName);
  start.partner_items =
      slots({item(kEmberWand)}, {item(kIronSword, true, true), item(kRingOfVigor, true, true), item(kChainMail)});
  return start;
}

std::vector<proto::ServerPacket> answer_trade_packet(const proto::ClientPacket& packet) {
  if (const auto* request = std::get_if<client::RequestTrade>(&packet)) {
    if (request->player_name != layout::kRowanName) return {};
    return {trade_start()};
  }
  if (std::holds_alternative<client::ChangeTrade>(packet)) return {server::TradeChanged{trader_offer()}};
  if (const auto* accept = std::get_if<client::AcceptTrade>(&packet)) {
    // Offers as the client sees them: its own first.
    return {server::TradeAccepted{accept->my_offer, accept->partner_offer}, server::TradeDone{0, "Trade done!"}};
  }
  if (std::holds_alternative<client::CancelTrade>(packet)) return {server::TradeDone{1, "Trade canceled!"}};
  return {};
}

}  // namespace qlm::tools

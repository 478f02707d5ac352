/*
 * Carries a trade from request to exchange, with the optional `open` as its whole state: a request
 * fills it, a change rewrites the player's offer in it, and a cancel or a matching acceptance
 * empties it. Offers are lists of flags parallel to the twelve slots, so index k means the same
 * slot in a snapshot, an offer and the live slots. The exchange is worked out on copies and stored
 * only when both sides fit.
 */
#include "world_server/trader.hpp"

#include <string>

#include "world_server/world_layout.hpp"

namespace qlm::tools {
namespace {

namespace server = proto::server;
namespace client = proto::client;

using namespace layout::item;
using Slots = std::array<int32_t, 12>;
constexpr size_t kFirstInventorySlot = 4;

// Empty slots are listed too, so that positions match the offer flags. `offer` must have a flag
// for every slot, as it is indexed unchecked.
std::vector<proto::TradeItem> trade_items(const Slots& slots, const std::vector<bool>& offer) {
  std::vector<proto::TradeItem> items;
  for (size_t k = 0; k < slots.size(); ++k) items.push_back({slots[k], 0, slots[k] > 0, offer[k], ""});
  return items;
}

// The trader offers the first two items of its inventory.
std::vector<bool> trader_offer(const Slots& slots) {
  std::vector<bool> offer(slots.size(), false);
  int offered = 0;
  // With the starting slots this flags 4 and 5, the sword and the ring, and stops before the chain
  // mail in 6. An inventory with fewer items gives a shorter offer, possibly an empty one.
  for (size_t k = kFirstInventorySlot; k < slots.size() && offered < 2; ++k)
    if (slots[k] > 0) offer[k] = true, ++offered;
  return offer;
}

// An offer as the server holds it: one flag per slot, and only items can be offered.
std::vector<bool> valid_offer(std::vector<bool> offer, const Slots& slots) {
  // The client's list can have any length: a short one is padded with false, a long one cut, so
  // the loop stays in range and offers can be compared with ==.
  offer.resize(slots.size(), false);
  for (size_t k = 0; k < slots.size(); ++k) offer[k] = offer[k] && slots[k] > 0;
  return offer;
}

// Takes the offered items out of `from` and puts what `to_receive` holds into its free inventory
// slots; false, changing nothing, when they do not fit.
bool exchange(Slots& slots, const std::vector<bool>& given, const std::vector<int32_t>& received) {
  Slots after = slots;
  // Given slots are emptied before anything is placed, so a full inventory can still swap one item
  // for one. A given equipment slot makes no room, since the search starts at slot 4.
  for (size_t k = 0; k < after.size(); ++k)
    if (given[k]) after[k] = -1;
  size_t next = kFirstInventorySlot;
  for (const int32_t item : received) {
    while (next < after.size() && after[next] > 0) ++next;
    if (next == after.size()) return false;
    // `next` need not advance here: the slot now holds an item, so the loop above skips it for the
    // next one.
    after[next] = item;
  }
  slots = after;
  return true;
}

std::vector<int32_t> offered_items(const Slots& slots, const std::vector<bool>& offer) {
  std::vector<int32_t> items;
  for (size_t k = 0; k < slots.size(); ++k)
    if (offer[k]) items.push_back(slots[k]);
  return items;
}

}  // namespace

Trader::Trader() : slots{kEmberWand, -1, -1, -1, kIronSword, kRingOfVigor, kChainMail, -1, -1, -1, -1, -1} {}

server::TradeRequested trade_request() { return {std::string(layout::kRowanName)}; }

server::TradeStart Trader::start_trade(const PlayerState& player) {
  OpenTrade trade;
  trade.player_items = player.slots;
  trade.trader_items = slots;
  trade.trader_offer = trader_offer(slots);
  server::TradeStart start;
  start.my_items = trade_items(trade.player_items, trade.player_offer);
  start.partner_name = std::string(layout::kRowanName);
  start.partner_items = trade_items(trade.trader_items, trade.trader_offer);
  // Replaces a trade that was already open, so a repeated request starts again with fresh
  // snapshots and an empty player offer.
  open = std::move(trade);
  return start;
}

std::vector<proto::ServerPacket> Trader::answer(PlayerState& player, const proto::ClientPacket& packet) {
  if (const auto* request = std::get_if<client::RequestTrade>(&packet)) {
    if (request->player_name != layout::kRowanName) return {};
    return {start_trade(player)};
  }
  if (std::holds_alternative<client::CancelTrade>(packet)) {
    // Answered even when no trade is open, which is why this comes before the check below.
    open.reset();
    return {server::TradeDone{1, "Trade canceled!"}};
  }
  if (!open) return {};
  if (const auto* change = std::get_if<client::ChangeTrade>(&packet)) {
    open->player_offer = valid_offer(change->my_offer, open->player_items);
    return {server::TradeChanged{open->trader_offer}};
  }
  // A mismatch leaves the trade open, so the client can accept again with the current offers.
  const auto* accept = std::get_if<client::AcceptTrade>(&packet);
  // An acceptance of offers that have changed since is not one of this trade.
  if (!accept || valid_offer(accept->my_offer, open->player_items) != open->player_offer ||
      valid_offer(accept->partner_offer, open->trader_items) != open->trader_offer)
    return {};
  const OpenTrade trade = std::move(*open);
  // Moving from the optional does not empty it, so it is reset here; from this point the trade is
  // over, whatever the outcome.
  open.reset();
  std::vector<proto::ServerPacket> answers = {server::TradeAccepted{trade.player_offer, trade.trader_offer}};
  // Items moved or used while the trade was open end it.
  if (player.slots != trade.player_items || slots != trade.trader_items) {
    answers.push_back(server::TradeDone{1, "Trade canceled: the items have changed."});
    return answers;
  }
  // The snapshots equal the live slots by now, so the flags still point at the items that were
  // offered.
  Slots player_after = player.slots, trader_after = slots;
  if (!exchange(player_after, trade.player_offer, offered_items(slots, trade.trader_offer)) ||
      !exchange(trader_after, trade.trader_offer, offered_items(player.slots, trade.player_offer))) {
    answers.push_back(server::TradeDone{1, "Trade canceled: not enough space."});
    return answers;
  }
  // Both sides are stored together, after both exchanges succeeded, so no item is doubled or lost.
  player.slots = player_after;
  slots = trader_after;
  answers.push_back(server::TradeDone{0, "Trade done!"});
  return answers;
}

}  // namespace qlm::tools

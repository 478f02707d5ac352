// The server's side of the market's searches, offers and purchases: every item has a few offers
// from made-up sellers; what the player buys costs its price in fame and goes to a free
// inventory slot, what the player lists leaves the inventory until it is taken off the market
// again (the player's listings are the character's, kept with it). The next tick shows the slots
// and the fame left.

#include <algorithm>
#include <chrono>

#include "world_server/world_visit.hpp"

namespace qlm::tools {
namespace {

namespace client = proto::client;
namespace server = proto::server;

struct MadeUpSeller {
  const char* name;
  int32_t price;
  int32_t hours_left;
};
constexpr MadeUpSeller kSellers[] = {{"Mirela", 120, 20}, {"Oskar", 95, 6}, {"Wenna", 240, 23}};
constexpr int32_t kSellersPerItem = 4;  // offer id = item type × 4 + seller

int32_t unix_seconds() {
  return static_cast<int32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
}

// Half an hour of the last hour has passed.
int32_t end_in_hours(int32_t hours_left) { return unix_seconds() + hours_left * 3600 - 1800; }

proto::MarketOffer offer(int32_t id, int32_t item_type, std::string seller, int32_t price, int32_t end_time) {
  proto::MarketOffer o;
  o.offer_id = id;
  o.item_type = static_cast<uint16_t>(item_type);
  o.text = std::move(seller);
  o.price = price;
  o.added = id;
  o.end_time = end_time;
  return o;
}

std::vector<proto::MarketOffer> own_offers(const PlayerState& player) {
  std::vector<proto::MarketOffer> offers;
  for (const Listing& listing : player.listed)
    offers.push_back(offer(listing.id, listing.item, player.name, listing.price, listing.end_time));
  return offers;
}

std::vector<proto::MarketOffer> offers_for(int32_t item_type) {
  std::vector<proto::MarketOffer> offers;
  if (item_type < 0 || item_type > 0xFFFF) return offers;
  for (int32_t k = 0; k < int32_t(std::size(kSellers)); ++k)
    offers.push_back(offer(item_type * kSellersPerItem + k, item_type, kSellers[k].name, kSellers[k].price,
                           end_in_hours(kSellers[k].hours_left)));
  return offers;
}

server::MarketBuyResult buy_offer(Visit& visit, int32_t offer_id) {
  for (const Listing& own : visit.player.listed)
    if (own.id == offer_id) return {1, "That is your own offer.", offer_id};
  const int32_t item_type = offer_id / kSellersPerItem;
  if (offer_id < 0 || offer_id % kSellersPerItem >= int32_t(std::size(kSellers)) || item_type > 0xFFFF)
    return {1, "That offer is gone.", offer_id};
  const int32_t price = kSellers[offer_id % kSellersPerItem].price;
  if (visit.player.fame < price) return {1, "Not enough fame.", offer_id};
  const int slot = visit.player.free_inventory_slot();
  if (slot < 0) return {1, "Your inventory is full.", offer_id};
  visit.player.slots[size_t(slot)] = item_type;
  visit.player.fame -= price;  // the next tick shows the balance
  return {-1, "", offer_id};
}

server::MarketAddResult add(Visit& visit, const client::MarketAdd& listing) {
  if (listing.price < 1) return {1, "Set a price of at least 1 fame."};
  int32_t listed = 0;
  for (const uint8_t slot : listing.slots) {
    if (slot < 4 || slot >= visit.player.slots.size() || visit.player.slots[slot] < 0) continue;
    int32_t& item = visit.player.slots[slot];
    std::vector<Listing>& own = visit.player.listed;
    const int32_t id = own.empty() ? 1 : own.back().id + 1;
    own.push_back({id, item, listing.price, end_in_hours(listing.hours)});
    item = -1;
    ++listed;
  }
  if (listed == 0) return {1, "Those slots are empty."};
  return {-1, listed == 1 ? "Your item is on the market." : "Your items are on the market."};
}

server::MarketRemoveResult remove(Visit& visit, int32_t offer_id) {
  std::vector<Listing>& listed = visit.player.listed;
  const auto found = std::find_if(listed.begin(), listed.end(),
                                  [&](const Listing& listing) { return listing.id == offer_id; });
  if (found == listed.end()) return {1, "That offer is gone."};
  const int slot = visit.player.free_inventory_slot();
  if (slot < 0) return {1, "Make room in your inventory first."};
  visit.player.slots[size_t(slot)] = found->item;
  listed.erase(found);
  return {-1, "Back in your inventory."};
}

}  // namespace

bool answer_market(Visit& visit, const proto::ClientPacket& packet, int32_t) {
  if (const auto* search = std::get_if<client::MarketSearch>(&packet)) {
    visit.send(server::MarketSearchResult{offers_for(search->item_type), ""});
  } else if (const auto* purchase = std::get_if<client::MarketBuy>(&packet)) {
    visit.send(buy_offer(visit, purchase->offer_id));
  } else if (const auto* listing = std::get_if<client::MarketAdd>(&packet)) {
    visit.send(add(visit, *listing));
  } else if (const auto* removal = std::get_if<client::MarketRemove>(&packet)) {
    visit.send(remove(visit, removal->offer_id));
  } else if (std::holds_alternative<client::MarketMyOffers>(packet)) {
    visit.send(server::MarketMyOffersResult{own_offers(visit.player)});
  } else {
    return false;
  }
  return true;
}

}  // namespace qlm::tools

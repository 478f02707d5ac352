#pragma once
// What presses on the market window and the server's market replies do to the window, and the
// requests they raise. Requests are the market packets themselves, sent in the order raised.

#include <variant>
#include <vector>

#include "hud/market.hpp"
#include "proto/client_packet.hpp"
#include "session/game.hpp"

namespace qlm::app {

using MarketRequest =
    std::variant<proto::client::MarketSearch, proto::client::MarketBuy, proto::client::MarketAdd,
                 proto::client::MarketRemove, proto::client::MarketMyOffers>;

inline constexpr std::string_view kNoPriceText = "Set a price first.";
inline constexpr std::string_view kNothingPickedText = "Pick at least one item to sell.";
inline constexpr std::string_view kBoughtText = "Bought!";

// One press at window pixel (x, y): outside the last drawn window it closes the window; inside,
// the first region holding the point decides. Nothing happens once the window is closed.
void press_market_window(MarketWindow& window, double x, double y, std::vector<MarketRequest>& requests);
void apply_market_click(MarketWindow& window, const MarketClick& click, std::vector<MarketRequest>& requests);
// What a press at (x, y) would act on, for the double-click rule; none inside on no region.
std::optional<PressTarget> market_press_target(const MarketWindow& window, double x, double y);
// Applied whether or not the window is open.
void apply_market_reply(MarketWindow& window, const MarketReply& reply, std::vector<MarketRequest>& requests);

proto::ClientPacket market_packet(const MarketRequest& request);

}  // namespace qlm::app

/*
 * Runs the market window's state: opening, key input, item search, trading rules and offer order.
 * Opening resets the window and runs a search with an empty text; later keys edit the focused box,
 * and Enter in the search box searches again. The search keeps only items that
 * market_exclusion_reason lets pass, so the list and the explained refusals follow the same rules.
 */
#include "hud/market.hpp"

#include <algorithm>
#include <array>
#include <tuple>

#include <fmt/format.h>

#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "data/definitions.hpp"

namespace qlm::app {
namespace {

// Checked before the definition is looked up, so these types are refused whatever their definition
// says.
constexpr std::array<uint16_t, 11> kNeverTraded{0xA22,  0xA23,  0x5000, 0xAB0,  0xAEB, 0x223B,
                                                0x225E, 0x225B, 0x224C, 0x223C, 0x223D};
constexpr uint32_t kPotionSlot = 10;

// Slot types without a rule give the smallest integer, so no tier falls below their limit.
int32_t lowest_tradable_tier(int32_t slot_type) {
  switch (slot_type) {
    case 1: case 2: case 3: case 8: case 17: case 24: return 8;
    case 6: case 7: case 14: return 9;
    case 4: case 5: case 9: case 11: case 12: case 13: case 15: case 16: case 18: case 19: case 20: case 21:
    case 22: case 23: case 25: return 4;
    default: return INT32_MIN;
  }
}

}  // namespace

// The reset comes first because it also clears `open` and the search text; the search then runs on
// an empty query and lists everything tradable.
void MarketWindow::reset_and_open(const data::Definitions& definitions) {
  *this = MarketWindow{};
  open = true;
  search(definitions);
}

void MarketWindow::handle_key(KeyIndex key, std::optional<std::string_view> text, bool ctrl, bool shift,
                              Clipboard& clipboard, const data::Definitions& definitions) {
  // With the price box focused, Enter goes on to that box's editor like other keys.
  if ((key == key::Enter || key == key::NumpadEnter) && !price_focused) {
    search(definitions);
    return;
  }
  if (key == key::Escape) {
    open = false;
    return;
  }
  TextEdit& box = price_focused ? price_text : search_text;
  // The editor handles the key first, since `last_loss` is read below to explain what this key
  // press lost.
  box.handle_key(key, text, ctrl, shift, clipboard);
  // What the box could not take is said in the status line, never dropped without a word.
  std::optional<std::string> refusal;
  if (box.last_loss == InsertLoss::Refused && price_focused)
    refusal = "A price is a whole number: digits only.";
  if (box.last_loss == InsertLoss::CutAtLimit) {
    refusal = price_focused
                  ? fmt::format("A price has at most {} digits: the rest was cut.", kPriceDigits)
                  : fmt::format("A search has at most {} characters: the rest was cut.", kSearchLimit);
  }
  // A key press without a loss leaves an earlier message standing.
  if (refusal) {
    message = std::move(refusal);
    message_is_error = true;
  }
}

void MarketWindow::search(const data::Definitions& definitions) {
  // Query and names are both lowered, so letter case does not matter; spaces around the query are
  // dropped but those inside it count.
  const std::string query = base::to_lower_full(base::trim_white_space(search_text.text));
  // The names are views into the definitions, so this list must not outlive the call; only the
  // types are kept in `results`.
  std::vector<std::pair<std::string_view, uint16_t>> kept;
  for (const auto& [type, def] : definitions.objects) {
    if (!def.element.has_child("Item") || is_market_excluded(definitions, type)) continue;
    if (!query.empty() && base::to_lower_full(def.display_id).find(query) == std::string::npos) continue;
    kept.emplace_back(def.display_id, type);
  }
  // Pairs compare by name first and by type for equal names, which gives a fixed order whatever
  // the order of the definitions.
  std::sort(kept.begin(), kept.end());  // string_view compares bytes, as unsigned characters
  results.clear();
  for (const auto& entry : kept) results.push_back(entry.second);
  // The old scroll position could lie beyond the end of a shorter result list.
  scroll_row = 0;
}

// The first matching rule decides, so the order matters: fixed list, unknown type, soulbound,
// potion slot, then tier.
std::optional<std::string> market_exclusion_reason(const data::Definitions& definitions, uint16_t type) {
  if (std::find(kNeverTraded.begin(), kNeverTraded.end(), type) != kNeverTraded.end())
    return "it is never traded on the market";
  const data::ObjectDef* def = definitions.object(type);
  if (!def) return "it is unknown to the market";
  const data::Element& e = def->element;
  if (e.children.empty()) return std::nullopt;
  if (e.has_child("Soulbound")) return "it is soulbound to its owner";
  const int32_t slot_type = e.child_int("SlotType", 0);
  // This slot is settled here and never reaches the tier rule: potions pass and everything else is
  // refused.
  if (slot_type == int32_t{kPotionSlot}) {
    if (e.has_child("Potion")) return std::nullopt;
    return "of the consumables, only potions are traded";
  }
  // Without a tier there is nothing to compare, so the item may be traded.
  if (!e.has_child("Tier")) return std::nullopt;
  const int32_t lowest = lowest_tradable_tier(slot_type);
  // For slot type 1 the limit is 8: tier 8 passes, tier 7 is refused with "only tier 8 and up of
  // its kind is traded".
  if (e.child_int("Tier", 0) >= lowest) return std::nullopt;
  return fmt::format("only tier {} and up of its kind is traded", lowest);
}

bool is_market_excluded(const data::Definitions& definitions, uint16_t type) {
  return market_exclusion_reason(definitions, type).has_value();
}

// Each case supplies a strict comparison, as the sort requires; with <= or >= equal offers would
// break it.
void sort_market_offers(MarketSort sort, std::vector<MarketOffer>& offers) {
  const auto by = [&](auto key) {
    std::stable_sort(offers.begin(), offers.end(), [&](const MarketOffer& a, const MarketOffer& b) { return key(a, b); });
  };
  switch (sort) {
    case MarketSort::LowestPrice: by([](const MarketOffer& a, const MarketOffer& b) { return a.price < b.price; }); break;
    case MarketSort::HighestPrice: by([](const MarketOffer& a, const MarketOffer& b) { return a.price > b.price; }); break;
    // The larger `added` value goes first, while the ending order below puts the smaller
    // `end_time` first.
    case MarketSort::JustAdded: by([](const MarketOffer& a, const MarketOffer& b) { return a.added > b.added; }); break;
    case MarketSort::EndingSoon:
      by([](const MarketOffer& a, const MarketOffer& b) { return a.end_time < b.end_time; });
      break;
  }
}

}  // namespace qlm::app

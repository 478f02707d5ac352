#pragma once
// The market window's state, its key input and its item search: the player buys items that others
// list, and lists items of their own, all priced in fame. Drawing and clicks build on this.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/ui.hpp"
#include "hud/input_box.hpp"
#include "keys/clipboard.hpp"
#include "keys/key_index.hpp"
#include "keys/text_edit.hpp"
#include "proto/records.hpp"

namespace qlm::data {
struct Definitions;
}

namespace qlm::app {

using MarketOffer = proto::MarketOffer;

enum class MarketTab : uint8_t { Buying = 0, Selling = 1 };
enum class MarketSort : uint8_t { LowestPrice = 0, HighestPrice = 1, JustAdded = 2, EndingSoon = 3 };

enum class MarketClickKind : uint8_t {
  Tab = 0,
  Close,
  FocusSearch,
  FocusPrice,
  PickItem,
  PageUp,
  PageDown,
  BuyOffer,
  CycleSort,
  ToggleSellSlot,
  SellItems,
  RemoveOffer,
};
struct MarketClick {
  MarketClickKind kind = MarketClickKind::Close;
  int32_t argument = 0;  // the tab, item type, offer id or slot number the kind names
  bool operator==(const MarketClick&) const = default;
};
struct MarketHitRegion {
  MarketClick click;
  float x = 0, y = 0, w = 0, h = 0;
};

struct MarketWindow {
  static constexpr size_t kSearchLimit = 32;  // characters
  static constexpr size_t kPriceDigits = 7;

  TextEdit search_text = TextEdit::limited(kSearchLimit);
  std::vector<uint16_t> results;  // item types of the last search, in display order
  std::vector<MarketOffer> offers;
  TextEdit price_text = TextEdit::limited(kPriceDigits, [](char32_t c) { return c >= U'0' && c <= U'9'; });
  std::vector<uint8_t> sell_slots;  // in the order they were picked
  std::vector<MarketOffer> my_offers;
  std::vector<MarketHitRegion> regions;
  std::optional<std::string> message;
  bool message_is_error = false;
  std::optional<int32_t> hovered_item;
  size_t scroll_row = 0;
  size_t page_rows = 0;
  std::optional<UiRect> panel_rect;
  std::optional<uint16_t> selected_item;
  bool open = false;
  MarketTab tab = MarketTab::Buying;
  bool price_focused = false;
  MarketSort sort = MarketSort::LowestPrice;

  // A fresh, open window listing every tradable item.
  void reset_and_open(const data::Definitions& definitions);
  // One key press while the window is open: Enter (searches from the search box), Escape (closes,
  // keeping everything), and every other key to the focused box's editor, clipboard keys included.
  void handle_key(KeyIndex key, std::optional<std::string_view> text, bool ctrl, bool shift,
                  Clipboard& clipboard, const data::Definitions& definitions);
  // Rebuilds `results` from the search text: every tradable item whose display name contains
  // it, whatever the letter case, sorted by name (byte order) and then type.
  void search(const data::Definitions& definitions);
};

// Why the item type may not be traded on the market, as words that follow "X can't be sold: ";
// none when it may.
std::optional<std::string> market_exclusion_reason(const data::Definitions& definitions, uint16_t type);
// True when the item type may not be traded on the market.
bool is_market_excluded(const data::Definitions& definitions, uint16_t type);

// Stable: offers with equal keys keep the order the server sent them in.
void sort_market_offers(MarketSort sort, std::vector<MarketOffer>& offers);

}  // namespace qlm::app

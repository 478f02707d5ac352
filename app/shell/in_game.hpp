#pragma once
// The in-game windows that the key routing and the wheel look at: the NPC panel and the market.

#include "keys/key_index.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qlm::data {
struct Definitions;
}

namespace qlm::app {

struct NpcPanel {
  static constexpr uint8_t kClosed = 8;  // the kind of a panel that is not shown
  uint8_t kind = kClosed;
  bool is_open() const { return kind != kClosed; }
};

struct MarketWindow {
  static constexpr size_t kSearchLimit = 32;  // characters
  static constexpr size_t kPriceDigits = 7;

  bool open = false;
  bool price_mode = false;
  std::string search;
  std::string price;

  // Backspace removes the last character, Escape closes, printable text is appended (digits only
  // in price mode); Enter runs the search over the definitions.
  void handle_key(KeyIndex key, std::optional<std::string_view> text, const data::Definitions& definitions);
};

// The in-game screen's state kept between frames.
struct GameUi {
  std::string key_labels[3];
  uint32_t minimap_zoom = 0;  // a smaller index is a closer zoom
};

}  // namespace qlm::app

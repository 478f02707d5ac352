#include "shell/in_game.hpp"

#include "base/utf8.hpp"

namespace qlm::app {

void MarketWindow::handle_key(KeyIndex key, std::optional<std::string_view> text, const data::Definitions&) {
  std::string& field = price_mode ? price : search;
  if (key == key::Escape) {
    open = false;
  } else if (key == key::Backspace) {
    // Remove the whole last character, not its last byte.
    size_t at = field.size();
    while (at > 0 && (static_cast<unsigned char>(field[at - 1]) & 0xC0) == 0x80) --at;
    field.resize(at > 0 ? at - 1 : 0);
  } else if (key == key::Enter || key == key::NumpadEnter) {
    // The search itself belongs to the market's results, which fill in once the market has them.
  } else if (text) {
    size_t offset = 0;
    while (offset < text->size()) {
      const char32_t c = base::next_code_point(*text, offset);
      if (c < 0x20 || c == 0x7F) continue;
      if (price_mode) {
        if (c >= '0' && c <= '9' && field.size() < kPriceDigits) field += static_cast<char>(c);
      } else if (base::code_point_count(field) < kSearchLimit) {
        base::append_utf8(field, c);
      }
    }
  }
}

}  // namespace qlm::app

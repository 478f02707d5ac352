#pragma once
// Test support: a clipboard in memory that counts its writes.

#include "keys/clipboard.hpp"

#include <optional>
#include <string>

namespace qlm::app::testing {

struct FakeClipboard {
  std::optional<std::u16string> content;
  int writes = 0;
  Clipboard ops() {
    return Clipboard{[this] { return content; },
                     [this](std::u16string_view units) {
                       content = std::u16string(units);
                       ++writes;
                     }};
  }
};

}  // namespace qlm::app::testing

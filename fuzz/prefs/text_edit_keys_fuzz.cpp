// Plays arbitrary key sequences on the text editor: its invariants must hold after every key.
#include "prefs/input_checks.hpp"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (const auto broken = qlm::app::check_text_edit_keys({data, size})) {
    std::fprintf(stderr, "%s\n", broken->c_str());
    std::abort();
  }
  return 0;
}

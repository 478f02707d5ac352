/*
 * Translates between key indices and code names through one table generated from
 * QLM_PHYSICAL_KEYS, the list that also numbers the enumerators, so a name's position is its key's
 * index.
 */
#include "keys/key_index.hpp"

#include <array>

namespace qlm::app {
namespace {

constexpr std::array<std::string_view, KEY_COUNT> kCodeNames = {
#define QLM_KEY_NAME(name) #name,
    QLM_PHYSICAL_KEYS(QLM_KEY_NAME)
#undef QLM_KEY_NAME
};

}  // namespace

std::string_view key_code_name(KeyIndex key) {
  return key < KEY_COUNT ? kCodeNames[key] : std::string_view{};
}

std::optional<KeyIndex> key_by_code_name(std::string_view name) {
  for (std::size_t i = 0; i < KEY_COUNT; ++i) {
    if (kCodeNames[i] == name) return static_cast<KeyIndex>(i);
  }
  return std::nullopt;
}

}  // namespace qlm::app

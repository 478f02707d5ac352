#pragma once
// The skins of a character class, from the skin definitions and the account's character list.

#include <cstdint>
#include <vector>

#include "data/definitions.hpp"

namespace qlm::net {
struct CharListReply;
}

namespace qlm::app {

struct SkinEntry {
  bool locked = false;  // the class's best level is below the unlock level
  int32_t unlock_level = 0;
  const data::ObjectDef* definition = nullptr;  // its type is the skin type
  uint32_t cost = 300;
  bool owned = false;
  bool unlock_special = false;
};

// The walk over the definitions that yields the skins of one class.
struct ClassSkinWalk {
  std::unordered_map<uint16_t, data::ObjectDef>::const_iterator next, end;
  uint16_t class_type = 0;
  const net::CharListReply* char_list = nullptr;
  int32_t best_level = 0;
};
std::optional<SkinEntry> next_class_skin(ClassSkinWalk& walk);

// Every skin of the class, sorted by the skin's type.
std::vector<SkinEntry> class_skins(const data::Definitions& definitions, uint16_t class_type,
                                   const net::CharListReply& char_list);

}  // namespace qlm::app

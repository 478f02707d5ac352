/*
 * Picks one class's skins out of the definitions and joins each with the account's side of it:
 * owned or not, locked or not. class_skins looks up the class's best level, calls next_class_skin
 * until it runs dry, then sorts, because the map is walked in no useful order.
 */
#include "session/class_skins.hpp"

#include <algorithm>
#include <cmath>

#include "base/numbers.hpp"
#include "net/account_replies.hpp"

namespace qlm::app {
namespace {

// Truncated and saturated to 64 bits, 0 when not finite; the caller cuts it to its width.
int64_t whole(double value) { return std::isfinite(value) ? base::sat_i64(value) : 0; }

}  // namespace

std::optional<SkinEntry> next_class_skin(ClassSkinWalk& walk) {
  for (; walk.next != walk.end; ++walk.next) {
    const data::ObjectDef& def = walk.next->second;
    const data::Element& e = def.element;
    if (!e.has_child("Skin") || e.has_child("NoSkinSelect")) continue;
    if (static_cast<uint16_t>(whole(e.child_f64("PlayerClassType", 0))) != walk.class_type) continue;
    SkinEntry entry;
    entry.definition = &def;
    entry.unlock_level = static_cast<int32_t>(static_cast<uint32_t>(whole(e.child_f64("UnlockLevel", 0))));
    const auto& owned = walk.char_list->owned_skins;
    entry.owned = std::find(owned.begin(), owned.end(), def.type) != owned.end();
    entry.unlock_special = e.has_child("UnlockSpecial");
    entry.cost = static_cast<uint32_t>(whole(e.child_f64("Cost", 300)));
    // With a best level of 5, a skin that unlocks at 20 is locked and one that unlocks at 5 is
    // not.
    entry.locked = walk.best_level < entry.unlock_level;
    // The return skips the loop's own step; without this one the next call would yield the same
    // skin again.
    ++walk.next;
    return entry;
  }
  return std::nullopt;
}

std::vector<SkinEntry> class_skins(const data::Definitions& definitions, uint16_t class_type,
                                   const net::CharListReply& char_list) {
  const auto stat = char_list.class_stats.find(class_type);
  // A class without stats counts as best level 0, which locks its skins that unlock above 0.
  ClassSkinWalk walk{definitions.objects.begin(), definitions.objects.end(), class_type, &char_list,
                     stat == char_list.class_stats.end() ? 0 : stat->second.best_level};
  std::vector<SkinEntry> skins;
  while (auto entry = next_class_skin(walk)) skins.push_back(*entry);
  std::stable_sort(skins.begin(), skins.end(), [](const SkinEntry& a, const SkinEntry& b) {
    return a.definition->type < b.definition->type;
  });
  return skins;
}

}  // namespace qlm::app

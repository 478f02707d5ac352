/*
 * Walks the definitions once, keeps the matching ones and sorts them by type; the returned
 * pointers lead into the Definitions passed in, so it must outlive them.
 */
#include "session/playable_classes.hpp"

#include <algorithm>

namespace qlm::app {

std::vector<const data::ObjectDef*> playable_classes(const data::Definitions& definitions) {
  std::vector<const data::ObjectDef*> classes;
  for (const auto& [type, def] : definitions.objects) {
    if (def.object_class == data::ObjectClass::Player && def.player) classes.push_back(&def);
  }
  std::sort(classes.begin(), classes.end(),
            [](const data::ObjectDef* a, const data::ObjectDef* b) { return a->type < b->type; });
  return classes;
}

}  // namespace qlm::app

#pragma once
// Object definitions by type through a small direct-mapped table, for the interface's passes over
// every object of a frame: they meet a few types again and again, and each miss in the
// definitions' own map is a cache miss.

#include <array>
#include <cstdint>

#include "data/definitions.hpp"

namespace qlm::app {

class TypeLookup {
 public:
  explicit TypeLookup(const data::Definitions& definitions) : definitions_(definitions) {}

  const data::ObjectDef* operator()(uint16_t type) {
    Entry& entry = entries_[type % entries_.size()];
    if (!entry.filled || entry.type != type) entry = {definitions_.object(type), type, true};
    return entry.def;
  }

 private:
  struct Entry {
    const data::ObjectDef* def = nullptr;
    uint16_t type = 0;
    bool filled = false;
  };
  std::array<Entry, 64> entries_{};
  const data::Definitions& definitions_;
};

}  // namespace qlm::app

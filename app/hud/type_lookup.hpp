#pragma once
// Object definitions by type through a small direct-mapped table, for the interface's passes over
// every object of a frame: they meet a few types again and again, and each miss in the
// definitions' own map is a cache miss.

#include <array>
#include <cstdint>

#include "data/definitions.hpp"

namespace qlm::app {

// One of 64 slots for an object type. Types come in families that share the high byte (0x0100,
// 0x0600, ...), so the slot is taken from the top bits of a multiplicative hash rather than from
// the low bits.
inline size_t type_slot(uint16_t type) { return static_cast<uint16_t>(type * 40503u) >> 10; }

class TypeLookup {
 public:
  explicit TypeLookup(const data::Definitions& definitions) : definitions_(definitions) {}

  const data::ObjectDef* operator()(uint16_t type) {
    Entry& entry = entries_[type_slot(type)];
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

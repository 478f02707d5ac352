#pragma once
// What the interface's passes over every object of a frame work out per object type (its
// definition, what the minimap draws for it), through a small direct-mapped table: they meet a
// few types again and again, and each miss in the definitions' own map is a cache miss.

#include <array>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "data/definitions.hpp"

namespace qlm::app {

// One of 64 slots for an object type. Types come in families that share the high byte (0x0100,
// 0x0600, ...), so the slot is taken from the top bits of a multiplicative hash rather than from
// the low bits.
inline size_t type_slot(uint16_t type) { return static_cast<uint16_t>(type * 40503u) >> 10; }

// Values worked out per object type by `make(type)`, kept in a direct-mapped table of 64 slots
// for the length of one pass: a type met again is not worked out again.
template <class Make>
class TypeMemo {
 public:
  using Value = std::invoke_result_t<Make&, uint16_t>;

  explicit TypeMemo(Make make) : make_(std::move(make)) {}

  const Value& operator()(uint16_t type) {
    Entry& entry = entries_[type_slot(type)];
    if (!entry.filled || entry.type != type) entry = {make_(type), type, true};
    return entry.value;
  }

 private:
  struct Entry {
    Value value{};
    uint16_t type = 0;
    bool filled = false;
  };
  std::array<Entry, 64> entries_{};
  Make make_;
};

struct DefinitionOfType {
  const data::Definitions* definitions;
  const data::ObjectDef* operator()(uint16_t type) const { return definitions->object(type); }
};

class TypeLookup : public TypeMemo<DefinitionOfType> {
 public:
  explicit TypeLookup(const data::Definitions& definitions) : TypeMemo({&definitions}) {}
};

}  // namespace qlm::app

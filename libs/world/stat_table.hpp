#pragma once
// An object's stats by type, in one sorted array, with the stats the frame reads of every object
// it draws (name, size, conditions, dyes, hit points...) also kept in the table itself: those are
// read without leaving the object's own memory, the rest by a search of the short array. Every
// change goes through the table, so the kept copies never go stale.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "world/shared_text.hpp"
#include "world/stats.hpp"

namespace qlm::world {

using StatValue = std::variant<int32_t, std::string>;

// The numbers kept beside the array: what the frame reads of every object it draws.
inline constexpr std::array<uint8_t, 16> kKeptStatNumbers{
    stat::kMaxHitPoints, stat::kHitPoints,   stat::kSize,        stat::kLevel,
    stat::kSpeed,        stat::kConditions,  stat::kStars,       stat::kTexture1,
    stat::kTexture2,     stat::kMerchandise, stat::kNeighbours,  stat::kNameChosen,
    stat::kAltTexture,   stat::kSkin,        stat::kConditions2, stat::kOwner};

class StatTable {
 public:
  using value_type = std::pair<uint8_t, StatValue>;
  using const_iterator = std::vector<value_type>::const_iterator;
  using iterator = const_iterator;  // values change through set, so the kept copies follow

  // What `table[type]` gives: an assignment sets the stat, a read sees its value.
  class Slot {
   public:
    Slot(StatTable& table, uint8_t type) : table_(table), type_(type) {}
    template <class Value>
    Slot& operator=(Value&& value) {
      table_.set(type_, StatValue(std::forward<Value>(value)));
      return *this;
    }
    operator const StatValue&() const { return *table_.get(type_); }

   private:
    StatTable& table_;
    uint8_t type_;
  };

  StatTable() = default;
  // As a map is made from a list: the first of repeated types holds.
  StatTable(std::initializer_list<value_type> entries);

  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear();

  const_iterator find(uint8_t type) const;
  // The value of the type; none when absent.
  const StatValue* get(uint8_t type) const;
  bool contains(uint8_t type) const { return get(type) != nullptr; }
  // A stat that holds a number; none when absent or text.
  std::optional<int32_t> number(uint8_t type) const {
    if (const int place = kKeptPlace[type]; place >= 0) {
      if (number_bits_ >> place & 1) return numbers_[static_cast<size_t>(place)];
      return std::nullopt;
    }
    return searched_number(type);
  }
  // A stat that holds text; none when absent or a number.
  std::optional<std::string_view> text(uint8_t type) const;
  // The name as a shared text, for lists that hold it beyond the frame; empty when absent.
  const SharedText& shared_name() const { return name_; }

  // Sets the stat; true when its value changed or it is new.
  bool set(uint8_t type, StatValue value);
  // Adds the value when the type is absent; the entry, and whether it was added.
  std::pair<const_iterator, bool> try_emplace(uint8_t type, const StatValue& value);
  Slot operator[](uint8_t type) {
    if (!contains(type)) set(type, StatValue{});
    return Slot(*this, type);
  }
  size_t erase(uint8_t type);

  friend bool operator==(const StatTable& a, const StatTable& b) { return a.entries_ == b.entries_; }

 private:
  std::vector<value_type>::iterator lower_bound(uint8_t type);
  std::vector<value_type>::const_iterator lower_bound(uint8_t type) const;
  std::optional<int32_t> searched_number(uint8_t type) const;
  // Brings the kept copy of the type in line with its entry, when the type is one kept.
  void refresh(uint8_t type);

  // The place of each type in kKeptStatNumbers, or -1.
  static constexpr std::array<int8_t, 256> kKeptPlace = [] {
    std::array<int8_t, 256> places{};
    places.fill(-1);
    for (size_t i = 0; i < kKeptStatNumbers.size(); ++i) places[kKeptStatNumbers[i]] = static_cast<int8_t>(i);
    return places;
  }();

  std::vector<value_type> entries_;  // sorted by type, one entry per type
  // The kept numbers, by their place in the list of kept types; a bit per place while the stat
  // holds a number. And the name, while it holds text.
  std::array<int32_t, 16> numbers_{};
  uint16_t number_bits_ = 0;
  bool has_name_ = false;
  SharedText name_;
};

}  // namespace qlm::world

/*
 * Keeps the sorted array of stats and the copies held beside it in step. Lookups and changes both
 * start from a binary search for the type. A change writes the array first and then calls refresh,
 * which reads the entry back and updates the kept number or name, so that order must hold in any
 * new method that changes entries.
 */
#include "world/stat_table.hpp"

#include <algorithm>

namespace qlm::world {

// Uses try_emplace because set would let the last of repeated types win: sizes 150 then 999 must
// leave 150.
StatTable::StatTable(std::initializer_list<value_type> entries) {
  for (const value_type& entry : entries) try_emplace(entry.first, entry.second);
}

void StatTable::clear() {
  entries_.clear();
  // The old values in numbers_ may stay, as they are read only where their bit is set.
  number_bits_ = 0;
  has_name_ = false;
  name_ = {};
}

// Gives the entry of the type or, when absent, the place where inserting it keeps the order, which
// may be the end.
std::vector<StatTable::value_type>::iterator StatTable::lower_bound(uint8_t type) {
  return std::lower_bound(entries_.begin(), entries_.end(), type,
                          [](const value_type& entry, uint8_t t) { return entry.first < t; });
}

std::vector<StatTable::value_type>::const_iterator StatTable::lower_bound(uint8_t type) const {
  return std::lower_bound(entries_.begin(), entries_.end(), type,
                          [](const value_type& entry, uint8_t t) { return entry.first < t; });
}

StatTable::const_iterator StatTable::find(uint8_t type) const {
  const const_iterator at = lower_bound(type);
  return at != entries_.end() && at->first == type ? at : entries_.end();
}

const StatValue* StatTable::get(uint8_t type) const {
  const const_iterator at = find(type);
  return at == entries_.end() ? nullptr : &at->second;
}

std::optional<int32_t> StatTable::searched_number(uint8_t type) const {
  const StatValue* value = get(type);
  if (const int32_t* n = value ? std::get_if<int32_t>(value) : nullptr) return *n;
  return std::nullopt;
}

std::optional<std::string_view> StatTable::text(uint8_t type) const {
  // An empty name is stored without an allocation and views the same as no name, so has_name_
  // tells the two apart.
  if (type == stat::kName) return has_name_ ? std::optional<std::string_view>(name_.view()) : std::nullopt;
  const StatValue* value = get(type);
  if (const std::string* s = value ? std::get_if<std::string>(value) : nullptr) return std::string_view(*s);
  return std::nullopt;
}

bool StatTable::set(uint8_t type, StatValue value) {
  const auto at = lower_bound(type);
  if (at != entries_.end() && at->first == type) {
    // Values of different kinds compare unequal, so replacing a number with text counts as a
    // change.
    if (at->second == value) return false;
    at->second = std::move(value);
  } else {
    entries_.insert(at, value_type{type, std::move(value)});
  }
  refresh(type);
  return true;
}

std::pair<StatTable::const_iterator, bool> StatTable::try_emplace(uint8_t type, const StatValue& value) {
  const auto at = lower_bound(type);
  if (at != entries_.end() && at->first == type) return {at, false};
  const auto added = entries_.insert(at, value_type{type, value});
  const ptrdiff_t index = added - entries_.begin();
  refresh(type);
  return {entries_.begin() + index, true};
}

size_t StatTable::erase(uint8_t type) {
  const auto at = lower_bound(type);
  if (at == entries_.end() || at->first != type) return 0;
  entries_.erase(at);
  // The entry is already gone, so refresh finds none and drops the kept copy.
  refresh(type);
  return 1;
}

void StatTable::refresh(uint8_t type) {
  const StatValue* value = get(type);
  if (const int place = kKeptPlace[type]; place >= 0) {
    const int32_t* n = value ? std::get_if<int32_t>(value) : nullptr;
    // Conditions stand at place 5, so their bit is 32. Text in such a stat clears the bit, and
    // number then gives none although the entry exists.
    const auto bit = static_cast<uint16_t>(1u << place);
    if (n) {
      numbers_[static_cast<size_t>(place)] = *n;
      number_bits_ = static_cast<uint16_t>(number_bits_ | bit);
    } else {
      number_bits_ = static_cast<uint16_t>(number_bits_ & ~bit);
    }
  } else if (type == stat::kName) {
    const std::string* s = value ? std::get_if<std::string>(value) : nullptr;
    has_name_ = s != nullptr;
    name_ = s ? SharedText(*s) : SharedText();
  }
}

}  // namespace qlm::world

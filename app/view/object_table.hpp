#pragma once
// Values kept by object id from frame to frame, for the world view's passes over the objects on
// screen: one entry per object, found through an open-addressed table of their places, and first
// at the place after the last one found, as a frame asks for the objects in about the order the
// frame before did (the draw list's), so that a crowd's lookups read the entries end to end.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/hashing.hpp"

namespace qlm::app {

template <class Value>
class ObjectTable {
 public:
  // Starts a frame.
  void open_frame() {
    last_order_.swap(order_);
    order_.clear();
    hint_ = 0;
    ++frame_;
    asked_ = 0;
  }
  // The object's entry, a fresh Value when it had none. Valid until the next call.
  Value& entry(uint32_t id) {
    ++asked_;
    uint32_t place = kNone;
    // One object gone from the order since skips one place.
    for (size_t next = hint_; next < last_order_.size() && next < hint_ + 2; ++next) {
      if (entries_[last_order_[next]].id == id) {
        place = last_order_[next];
        hint_ = next + 1;
        break;
      }
    }
    if (place == kNone) place = find_place(id);
    Entry& e = entries_[place];
    e.frame = frame_;
    order_.push_back(place);
    return e.value;
  }
  // Ends the frame: past a bound, the entries of objects this frame did not ask for are dropped;
  // and when the frame asked for them in an order much unlike where they lie (a crowd that came in
  // one order and stood about in another), they are laid out again in this frame's order, so that
  // the next frames read them end to end.
  void close_frame(size_t spare) {
    size_t jumps = 0;
    for (size_t k = 1; k < order_.size(); ++k) jumps += order_[k] != order_[k - 1] + 1;
    const bool scattered = order_.size() >= kLeastReordered && jumps > order_.size() / 4;
    if (!scattered && entries_.size() <= asked_ + spare) return;
    std::vector<Entry> kept;
    kept.reserve(entries_.size());
    for (uint32_t place : order_) {
      if (entries_[place].frame == frame_) {
        kept.push_back(std::move(entries_[place]));
        entries_[place].frame = ~uint64_t{0};  // taken
      }
    }
    const size_t asked_for = kept.size();
    for (Entry& e : entries_) {
      if (e.frame == ~uint64_t{0}) e.frame = frame_;
    }
    if (entries_.size() <= asked_ + spare) {
      for (Entry& e : entries_) {
        if (e.frame != frame_) kept.push_back(std::move(e));
      }
    }
    entries_ = std::move(kept);
    rebuild_slots(std::max<size_t>(slots_.size(), std::bit_ceil(std::max<size_t>(64, 2 * (entries_.size() + 1)))));
    order_.resize(asked_for);
    for (size_t k = 0; k < asked_for; ++k) order_[k] = static_cast<uint32_t>(k);
  }
  size_t size() const { return entries_.size(); }
  void clear() {
    entries_.clear();
    slots_.clear();
    order_.clear();
    last_order_.clear();
    hint_ = 0;
  }

 private:
  struct Entry {
    uint32_t id = 0;
    uint64_t frame = 0;  // the last frame that asked for it
    Value value{};
  };
  std::vector<Entry> entries_;
  // entries_'s places plus one, 0 for an empty slot, at least twice their number. Ids come from
  // the server, so the hash is keyed.
  std::vector<uint32_t> slots_;
  uint64_t hash_key_ = 0;
  // The places asked for in the last frame and in this one, in order.
  std::vector<uint32_t> last_order_, order_;
  size_t hint_ = 0;
  uint64_t frame_ = 0;
  size_t asked_ = 0;
  static constexpr uint32_t kNone = ~0u;
  // Fewer entries than this are read in any order.
  static constexpr size_t kLeastReordered = 256;

  size_t slot_of(uint32_t id) const {
    const size_t mask = slots_.size() - 1;
    for (size_t slot = static_cast<size_t>(hash_mix(hash_key_, id)) & mask;; slot = (slot + 1) & mask) {
      if (slots_[slot] == 0 || entries_[slots_[slot] - 1].id == id) return slot;
    }
  }
  // `slot_count`: a power of two above twice the entries' number.
  void rebuild_slots(size_t slot_count) {
    if (hash_key_ == 0) hash_key_ = random_hash_key() | 1;
    slots_.assign(slot_count, 0);
    for (size_t i = 0; i < entries_.size(); ++i) slots_[slot_of(entries_[i].id)] = static_cast<uint32_t>(i + 1);
  }
  uint32_t find_place(uint32_t id) {
    if (slots_.size() < 2 * (entries_.size() + 1))
      rebuild_slots(std::bit_ceil(std::max<size_t>(64, 4 * (entries_.size() + 1))));
    const size_t slot = slot_of(id);
    if (slots_[slot] == 0) {
      entries_.emplace_back().id = id;
      slots_[slot] = static_cast<uint32_t>(entries_.size());
    }
    return slots_[slot] - 1;
  }
};

}  // namespace qlm::app

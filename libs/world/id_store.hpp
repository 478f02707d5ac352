#pragma once
// The objects of a map by id, with the calls of an ordered map: found by a binary search of the
// ids, which lie side by side, and walked in id order through a list of pointers. Each object
// keeps its own allocation, so a reference to it stays valid until it is erased, as in a map.
// The tick and the frame walk thousands of objects: a tree's walk waits on one dependent load per
// step, while here the next pointers are known ahead and their loads overlap.
//
// Unlike a map's, iterators are invalidated by an insertion or an erasure anywhere (references
// are not). Ids that come in rising order, as a server hands them out, are appended.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace qlm::world {

template <class Value>
class IdStore {
 public:
  using key_type = uint32_t;
  using mapped_type = Value;
  using value_type = std::pair<const uint32_t, Value>;
  using size_type = size_t;

  template <bool Const>
  class Iter {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = IdStore::value_type;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<Const, const value_type&, value_type&>;
    using pointer = std::conditional_t<Const, const value_type*, value_type*>;
    using Slot = std::conditional_t<Const, const std::unique_ptr<value_type>*, std::unique_ptr<value_type>*>;

    Iter() = default;
    explicit Iter(Slot slot) : slot_(slot) {}
    operator Iter<true>() const { return Iter<true>(slot_); }  // NOLINT: as a map's iterators convert

    reference operator*() const { return **slot_; }
    pointer operator->() const { return slot_->get(); }
    Iter& operator++() { return ++slot_, *this; }
    Iter operator++(int) { return Iter(slot_++); }
    Iter& operator--() { return --slot_, *this; }
    Iter operator--(int) { return Iter(slot_--); }
    Iter& operator+=(difference_type n) { return slot_ += n, *this; }
    Iter& operator-=(difference_type n) { return slot_ -= n, *this; }
    friend Iter operator+(Iter it, difference_type n) { return it += n; }
    friend Iter operator+(difference_type n, Iter it) { return it += n; }
    friend Iter operator-(Iter it, difference_type n) { return it -= n; }
    friend difference_type operator-(Iter a, Iter b) { return a.slot_ - b.slot_; }
    reference operator[](difference_type n) const { return *slot_[n]; }
    friend bool operator==(Iter a, Iter b) { return a.slot_ == b.slot_; }
    friend auto operator<=>(Iter a, Iter b) { return a.slot_ <=> b.slot_; }
    Slot slot() const { return slot_; }

   private:
    Slot slot_ = nullptr;
  };
  using iterator = Iter<false>;
  using const_iterator = Iter<true>;

  IdStore() = default;
  IdStore(IdStore&&) noexcept = default;
  IdStore& operator=(IdStore&&) noexcept = default;
  IdStore(const IdStore& other) : ids_(other.ids_) {
    entries_.reserve(other.entries_.size());
    for (const auto& entry : other.entries_) entries_.push_back(std::make_unique<value_type>(*entry));
  }
  IdStore& operator=(const IdStore& other) {
    if (this != &other) *this = IdStore(other);
    return *this;
  }

  size_t size() const { return ids_.size(); }
  bool empty() const { return ids_.empty(); }
  void clear() {
    ids_.clear();
    entries_.clear();
  }

  iterator begin() { return iterator(entries_.data()); }
  iterator end() { return iterator(entries_.data() + entries_.size()); }
  const_iterator begin() const { return const_iterator(entries_.data()); }
  const_iterator end() const { return const_iterator(entries_.data() + entries_.size()); }

  // The ids in their order, the walk's.
  std::span<const uint32_t> ids() const { return ids_; }
  iterator find(uint32_t id) { return begin() + static_cast<std::ptrdiff_t>(index_of(id)); }
  const_iterator find(uint32_t id) const { return begin() + static_cast<std::ptrdiff_t>(index_of(id)); }
  bool contains(uint32_t id) const { return find(id) != end(); }
  size_t count(uint32_t id) const { return contains(id) ? 1 : 0; }

  Value& at(uint32_t id) {
    const iterator it = find(id);
    if (it == end()) throw std::out_of_range("no object with this id");
    return it->second;
  }
  const Value& at(uint32_t id) const {
    const const_iterator it = find(id);
    if (it == end()) throw std::out_of_range("no object with this id");
    return it->second;
  }

  Value& operator[](uint32_t id) { return try_emplace(id).first->second; }

  template <class... Args>
  std::pair<iterator, bool> try_emplace(uint32_t id, Args&&... args) {
    const size_t at = position(id);
    if (at < ids_.size() && ids_[at] == id) return {begin() + static_cast<std::ptrdiff_t>(at), false};
    auto entry = std::make_unique<value_type>(std::piecewise_construct, std::forward_as_tuple(id),
                                              std::forward_as_tuple(std::forward<Args>(args)...));
    // Both lists grow first, so that a failed allocation leaves neither holding the id alone.
    make_room(ids_);
    make_room(entries_);
    ids_.insert(ids_.begin() + static_cast<std::ptrdiff_t>(at), id);
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
    return {begin() + static_cast<std::ptrdiff_t>(at), true};
  }
  template <class V>
  std::pair<iterator, bool> emplace(uint32_t id, V&& value) {
    return try_emplace(id, std::forward<V>(value));
  }
  template <class V>
  std::pair<iterator, bool> insert_or_assign(uint32_t id, V&& value) {
    auto placed = try_emplace(id, std::forward<V>(value));
    if (!placed.second) placed.first->second = std::forward<V>(value);
    return placed;
  }

  iterator erase(const_iterator it) {
    const auto at = it.slot() - entries_.data();
    ids_.erase(ids_.begin() + at);
    entries_.erase(entries_.begin() + at);
    return begin() + at;
  }
  size_t erase(uint32_t id) {
    const const_iterator it = find(id);
    if (it == end()) return 0;
    erase(it);
    return 1;
  }

 private:
  // Room for one more, growing by doubling as the lists themselves would.
  template <class List>
  static void make_room(List& list) {
    if (list.size() == list.capacity()) list.reserve(std::max<size_t>(16, 2 * list.size()));
  }
  // Where the id stands, or size() when it is absent.
  size_t index_of(uint32_t id) const {
    const size_t at = position(id);
    return at < ids_.size() && ids_[at] == id ? at : ids_.size();
  }
  // Where the id stands or would stand; rising ids skip the search.
  size_t position(uint32_t id) const {
    if (ids_.empty() || ids_.back() < id) return ids_.size();
    return static_cast<size_t>(std::lower_bound(ids_.begin(), ids_.end(), id) - ids_.begin());
  }

  std::vector<uint32_t> ids_;                         // rising
  std::vector<std::unique_ptr<value_type>> entries_;  // in the order of ids_
};

}  // namespace qlm::world

#include "view/name_labels.hpp"

#include <algorithm>
#include <bit>
#include <utility>

#include "gfx/hashing.hpp"

namespace qlm::app {
namespace {

// Labels of objects gone from view are kept up to this many beyond those drawn, so that a crowd
// walking in and out of view is not made again at every step.
constexpr size_t kSpareLabels = 4096;

}  // namespace

void NameLabelCache::open_frame(NameLabelContext context) {
  if (context != context_) {
    labels_.clear();
    slots_.clear();
    context_ = std::move(context);
  }
  ++frame_;
  made_ = 0;
  asked_ = 0;
}

size_t NameLabelCache::slot_of(uint32_t id) const {
  const size_t mask = slots_.size() - 1;
  for (size_t slot = static_cast<size_t>(hash_mix(hash_key_, id)) & mask;; slot = (slot + 1) & mask) {
    if (slots_[slot] == 0 || labels_[slots_[slot] - 1].id == id) return slot;
  }
}

// `slot_count`: a power of two above the labels' number.
void NameLabelCache::rebuild_slots(size_t slot_count) {
  if (hash_key_ == 0) hash_key_ = random_hash_key() | 1;
  slots_.assign(slot_count, 0);
  for (size_t i = 0; i < labels_.size(); ++i) slots_[slot_of(labels_[i].id)] = static_cast<uint32_t>(i + 1);
}

std::optional<NameLabel>* NameLabelCache::find(uint32_t id, uint64_t revision) {
  ++asked_;
  if (slots_.empty()) return nullptr;
  const uint32_t place = slots_[slot_of(id)];
  if (place == 0) return nullptr;
  Kept& kept = labels_[place - 1];
  kept.frame = frame_;
  if (kept.revision == revision || !may_make()) return &kept.label;
  return nullptr;
}

std::optional<NameLabel>& NameLabelCache::keep(uint32_t id, uint64_t revision,
                                               std::optional<NameLabel> label) {
  ++made_;
  if (slots_.size() < 2 * (labels_.size() + 1))
    rebuild_slots(std::bit_ceil(std::max<size_t>(64, 4 * (labels_.size() + 1))));
  const size_t slot = slot_of(id);
  if (slots_[slot] == 0) {
    labels_.push_back(Kept{id});
    slots_[slot] = static_cast<uint32_t>(labels_.size());
  }
  Kept& kept = labels_[slots_[slot] - 1];
  kept = Kept{id, revision, frame_, std::move(label)};
  return kept.label;
}

void NameLabelCache::close_frame() {
  if (labels_.size() <= asked_ + kSpareLabels) return;
  std::erase_if(labels_, [&](const Kept& kept) { return kept.frame != frame_; });
  rebuild_slots(slots_.size());
}

}  // namespace qlm::app

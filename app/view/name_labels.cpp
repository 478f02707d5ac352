#include "view/name_labels.hpp"

#include <utility>

namespace qlm::app {
namespace {

// Labels of objects gone from view are kept up to this many beyond those drawn, so that a crowd
// walking in and out of view is not made again at every step.
constexpr size_t kSpareLabels = 4096;

}  // namespace

void NameLabelCache::open_frame(NameLabelContext context) {
  if (context != context_) {
    labels_.clear();
    context_ = std::move(context);
  }
  ++frame_;
  made_ = 0;
  asked_ = 0;
}

const std::optional<NameLabel>* NameLabelCache::find(uint32_t id, uint64_t revision) {
  ++asked_;
  const auto it = labels_.find(id);
  if (it == labels_.end()) return nullptr;
  Kept& kept = it->second;
  kept.frame = frame_;
  if (kept.revision == revision || !may_make()) return &kept.label;
  return nullptr;
}

const std::optional<NameLabel>& NameLabelCache::keep(uint32_t id, uint64_t revision,
                                                     std::optional<NameLabel> label) {
  ++made_;
  Kept& kept = labels_[id];
  kept = Kept{revision, frame_, std::move(label)};
  return kept.label;
}

void NameLabelCache::close_frame() {
  if (labels_.size() <= asked_ + kSpareLabels) return;
  std::erase_if(labels_, [&](const auto& entry) { return entry.second.frame != frame_; });
}

}  // namespace qlm::app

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
  labels_.open_frame();
  asked_for_ = nullptr;
  made_ = 0;
}

std::optional<NameLabel>* NameLabelCache::find(uint32_t id, uint64_t revision) {
  Kept& kept = labels_.entry(id);
  asked_for_ = &kept;
  asked_id_ = id;
  if (!kept.made) return nullptr;
  if (kept.revision == revision || !may_make()) return &kept.label;
  return nullptr;
}

std::optional<NameLabel>& NameLabelCache::keep(uint32_t id, uint64_t revision,
                                               std::optional<NameLabel> label) {
  ++made_;
  Kept& kept = asked_for_ && asked_id_ == id ? *asked_for_ : labels_.entry(id);
  asked_for_ = nullptr;
  kept = Kept{true, revision, std::move(label)};
  return kept.label;
}

void NameLabelCache::close_frame() {
  labels_.close_frame(kSpareLabels);
  asked_for_ = nullptr;
}

}  // namespace qlm::app

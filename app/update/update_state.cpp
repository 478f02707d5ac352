#include "update/update_state.hpp"

namespace qlm::app {

UpdateState poll_update_state(const UpdaterShared& shared) {
  std::lock_guard lock(shared.mutex);
  return shared.state.value_or(UpdateState{UpdateState::Idle{}});
}

void set_update_state(UpdaterShared& shared, UpdateState state) {
  std::lock_guard lock(shared.mutex);
  shared.state = std::move(state);
}

std::optional<release::Release> copy_release(const UpdaterShared& shared) {
  std::lock_guard lock(shared.mutex);
  if (!shared.release) return std::nullopt;
  return shared.release->clone();
}

}  // namespace qlm::app

/*
 * Keeps installing and handing over apart: begin_installation refuses while a claim is counted,
 * and claim_installed_release refuses while installing is set. Each tests and marks under one
 * lock, so the other cannot slip in between. Reports change in the same locked step as the mark.
 */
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

bool begin_installation(UpdaterShared& shared, std::optional<UpdateState> during) {
  std::lock_guard lock(shared.mutex);
  if (shared.hand_over_claims > 0) return false;
  shared.installing = true;
  if (during) shared.state = std::move(*during);
  return true;
}

void end_installation(UpdaterShared& shared, std::optional<UpdateState> after) {
  std::lock_guard lock(shared.mutex);
  shared.installing = false;
  if (after) shared.state = std::move(*after);
}

InstallClaim& InstallClaim::operator=(InstallClaim&& other) noexcept {
  if (this != &other) {
    // Takes the old claim and gives it back when this block ends; without it the count would never
    // drop.
    InstallClaim released(std::move(*this));
    shared_ = std::move(other.shared_);
  }
  return *this;
}

InstallClaim::~InstallClaim() {
  if (!shared_) return;
  std::lock_guard lock(shared_->mutex);
  --shared_->hand_over_claims;
}

base::Result<InstallClaim, ClaimRefusal> claim_installed_release(
    const std::shared_ptr<UpdaterShared>& shared) {
  std::lock_guard lock(shared->mutex);
  if (shared->installing) return ClaimRefusal::installing;
  if (!shared->state || !shared->state->is_ready()) return ClaimRefusal::not_ready;
  ++shared->hand_over_claims;
  // The lock is still held here: moved-from claims are empty, so their destructors return before
  // locking the mutex again.
  return InstallClaim(shared);
}

std::optional<release::Release> copy_release(const UpdaterShared& shared) {
  std::lock_guard lock(shared.mutex);
  if (!shared.release) return std::nullopt;
  return shared.release->clone();
}

}  // namespace qlm::app

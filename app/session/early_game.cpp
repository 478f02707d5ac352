/*
 * Hands one connection from thread to thread: under the lock an offer is either kept for a single
 * take or closed.
 */
#include "session/early_game.hpp"

namespace qlm::app {

void EarlyGameSlot::offer(EarlyGame game) {
  {
    std::lock_guard lock(mutex_);
    if (!given_up_ && !game_) {
      game_ = std::move(game);
      return;
    }
  }
  game.link.close();
}

std::optional<EarlyGame> EarlyGameSlot::take() {
  std::lock_guard lock(mutex_);
  given_up_ = true;
  // The exchange empties the slot; a plain move would leave the optional engaged, and a second
  // take would return a moved-from game.
  return std::exchange(game_, std::nullopt);
}

void EarlyGameSlot::give_up() {
  if (std::optional<EarlyGame> unused = take()) unused->link.close();
}

std::optional<EarlyGame> EarlyGameHold::take() {
  const std::shared_ptr<EarlyGameSlot> slot = std::exchange(slot_, nullptr);
  return slot ? slot->take() : std::nullopt;
}

void EarlyGameHold::release() {
  if (const std::shared_ptr<EarlyGameSlot> slot = std::exchange(slot_, nullptr)) slot->give_up();
}

}  // namespace qlm::app

/*
 * Holds key events back in one queue and lets them out in their order of arrival. Between calls
 * the queue is either empty or has a waiting press at its front: key() adds behind it, text()
 * settles it, and both then release everything up to the next waiting press.
 */
#include "shell/text_pairing.hpp"

#include <algorithm>

namespace qlm::app {

std::vector<PairedInput> TextPairing::key(ModifiedKey event, bool may_type) {
  const bool waits = event.key.pressed && may_type;
  if (held_.empty() && !waits) return {std::move(event)};
  // Behind a waiting press, later keys wait too, so that none overtakes it.
  held_.push_back(Held{std::move(event), waits});
  return take_ready();
}

std::vector<PairedInput> TextPairing::text(std::string text) {
  // Texts come in the order of their presses, so the oldest waiting press takes this one: with A
  // and B waiting, the first text releases A and leaves B at the front.
  const auto waiting = std::find_if(held_.begin(), held_.end(), [](const Held& held) { return held.waits; });
  if (waiting == held_.end()) return {TypedText{std::move(text)}};
  waiting->event.key.text = std::move(text);
  waiting->waits = false;
  return take_ready();
}

std::vector<PairedInput> TextPairing::flush() {
  std::vector<PairedInput> out;
  for (Held& held : held_) out.emplace_back(std::move(held.event));
  held_.clear();
  return out;
}

std::vector<PairedInput> TextPairing::take_ready() {
  std::vector<PairedInput> out;
  while (!held_.empty() && !held_.front().waits) {
    out.emplace_back(std::move(held_.front().event));
    held_.pop_front();
  }
  return out;
}

}  // namespace qlm::app

#pragma once
// One sound the game asks for, queued in the order raised and played by the frame's sound phase.

#include <cstdint>
#include <string>

namespace qlm::app {

// Channel 0 follows the sound-effects switch, channel 1 the shot-sounds switch.
struct QueuedSound {
  std::string name;  // without folder or extension, for example "monster/default_hit"
  float volume = 1.0f;
  uint8_t channel = 0;
  bool operator==(const QueuedSound&) const = default;
};

}  // namespace qlm::app

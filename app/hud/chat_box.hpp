#pragma once
// The chat box at the bottom left of the game view.

#include <string>

namespace qlm::app {

// A sender name as the chat box drew it between its angle brackets, in window pixels; a press
// on it on the next frame opens the player menu or a whisper.
struct ChatNameRegion {
  std::string name;
  float x = 0, y = 0, w = 0, h = 0;
  bool operator==(const ChatNameRegion&) const = default;
};

}  // namespace qlm::app

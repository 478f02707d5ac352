#pragma once
// The texts a game session shows over objects in the world: rising damage numbers and notices,
// and speech balloons. The session fills the lists; the world view only reads them.

#include <cstdint>
#include <string>

namespace qlm::app {

struct FloatingText {
  std::string text;
  int32_t object = 0;
  uint32_t colour = 0;
  int32_t start = 0;
  int32_t duration = 0;
};

struct SpeechBalloon {
  std::string text;
  int32_t object = 0;
  uint32_t fill = 0;
  uint32_t border = 0;
  uint32_t text_colour = 0;
  int32_t start = 0;
  int32_t duration = 0;
};

// Which of a merchant's labels it showed last, and when.
struct LabelCycle {
  int32_t last_switch = 0;
  uint64_t index = 0;
};

}  // namespace qlm::app

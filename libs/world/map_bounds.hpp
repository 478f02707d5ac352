#pragma once
// Whether a position lies on a map of the given sides: the one rule the World and the session's
// answers share, so that a Goto the World refuses moves neither.

#include <cstdint>

namespace qlm::world {

// False for NaN and for anything outside 0 <= x < width, 0 <= y < height.
inline bool inside_map(int32_t width, int32_t height, double x, double y) {
  return x >= 0 && y >= 0 && x < width && y < height;
}

}  // namespace qlm::world

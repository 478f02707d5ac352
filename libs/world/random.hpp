#pragma once
// The world's two random generators: the map-seeded Park-Miller generator behind ground damage and
// shot damage, and the xorshift generator behind object animations.

#include <cstdint>

namespace qlm::world {

// One step of the minimal standard generator (multiplier 16807, modulus 2^31 - 1), in 32-bit
// halves so that no step needs a 64-bit multiply.
constexpr uint32_t park_miller_next(uint32_t s) {
  const uint32_t lo = (s & 0xFFFFu) * 16807u;
  const uint32_t hi = (s >> 16) * 16807u;
  const uint64_t t = uint64_t{lo} + (hi >> 15) + ((uint64_t{hi} << 16) & 0x7FFF0000u);
  return static_cast<uint32_t>(t <= 2147483647u ? t : t - 2147483647u);
}

// A damage roll between min and max: min itself when both are equal (no draw); otherwise the
// generator steps once and min + (state mod (max - min)), all as unsigned 32-bit numbers.
constexpr int32_t roll_damage(uint32_t& state, int32_t min, int32_t max) {
  if (min == max) return min;
  state = park_miller_next(state);
  const uint32_t span = static_cast<uint32_t>(max) - static_cast<uint32_t>(min);
  return static_cast<int32_t>(static_cast<uint32_t>(min) + state % span);
}

inline constexpr uint32_t kAnimationSeed = 2654435769u;  // 0x9E3779B9

// One draw of the animation generator: a value in [0, 1).
constexpr double xorshift_draw(uint32_t& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return static_cast<double>(s >> 8) / 16777216.0;
}

}  // namespace qlm::world

#pragma once
// How characters of the local peers rise in level: the account service makes its characters
// with this experience, and the world levels them up by it.

#include <cstdint>

namespace qlm::testpeer {

inline constexpr int32_t kMaxLevel = 20;

// The experience a character has on reaching `level`.
constexpr int32_t experience_at_level(int32_t level) { return level * level * 100; }

}  // namespace qlm::testpeer

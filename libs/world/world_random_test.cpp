// Random packets, frames and shots with fixed seeds: the world's rules must hold after each step.

#include <gtest/gtest.h>

#include <random>

#include "world/world_exerciser.hpp"

namespace qlm::world {
namespace {

TEST(WorldRandom, InvariantsHoldUnderRandomUpdatesAndTicks) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    bool failed = false;
    exercise::Exerciser exerciser([&] { return uint32_t(random()); },
                                  [&](const std::string& broken) {
                                    ADD_FAILURE() << broken;
                                    failed = true;
                                  });
    exerciser.run(3000);
    if (failed) break;
  }
}

}  // namespace
}  // namespace qlm::world

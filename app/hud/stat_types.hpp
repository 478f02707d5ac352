#pragma once
// The interface reads the world's one table of stat types.

#include "world/stats.hpp"

namespace qlm::app {
namespace stat = world::stat;
}  // namespace qlm::app

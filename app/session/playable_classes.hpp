#pragma once
// The classes a player can play: every object definition of class Player that carries the
// Player flag, in ascending type order. The star ranks count them.

#include <vector>

#include "data/definitions.hpp"

namespace qlm::app {

std::vector<const data::ObjectDef*> playable_classes(const data::Definitions& definitions);

}  // namespace qlm::app

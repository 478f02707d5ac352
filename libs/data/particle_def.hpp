#pragma once
// Particle definitions of the particles file, stored by their "id" attribute.

#include <cstdint>
#include <vector>

#include "data/animation.hpp"
#include "data/element.hpp"
#include "data/texture.hpp"

namespace qlm::data {

struct ParticleDef {
  std::vector<AnimationDef> animations;
  TextureRef texture;
  double z = 0;
  double duration = 0;  // as written in the file
  int32_t size = 100;
};

ParticleDef parse_particle_def(const Element& particle);

}  // namespace qlm::data

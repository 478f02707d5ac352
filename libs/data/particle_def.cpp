/*
 * Reads one particle element into its definition; without a Size child the size is 100.
 */
#include "data/particle_def.hpp"

namespace qlm::data {

ParticleDef parse_particle_def(const Element& p) {
  ParticleDef d;
  d.texture = parse_texture_ref(p);
  d.size = p.child_int("Size", 100);
  d.z = p.child_f64("Z", 0);
  d.duration = p.child_f64("Duration", 0);
  d.animations = collect_animations(p);
  return d;
}

}  // namespace qlm::data

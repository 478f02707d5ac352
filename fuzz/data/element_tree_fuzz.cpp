// Any bytes, read the way a definition file is: decoded, then parsed as objects, grounds and
// particles.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/utf8.hpp"
#include "data/definitions.hpp"
#include "data/element.hpp"
#include "data/particle_def.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = qlm::base::decode_utf8_lossy({reinterpret_cast<const char*>(data), size});
  qlm::data::Definitions store;
  (void)qlm::data::load_object_defs(store, text);
  (void)qlm::data::load_ground_defs(store, text);
  if (auto particles = qlm::data::parse_xml_children(text, "Particle")) {
    for (const auto& particle : *particles) (void)qlm::data::parse_particle_def(particle);
  }
  return 0;
}

#include "data/definitions.hpp"

namespace qlm::data {
namespace {

template <class Map, class Key>
const typename Map::mapped_type* find_in(const Map& map, const Key& key) {
  const auto found = map.find(key);
  return found == map.end() ? nullptr : &found->second;
}

}  // namespace

const ObjectDef* Definitions::object(uint16_t type) const { return find_in(objects, type); }
const GroundDef* Definitions::ground(uint16_t type) const { return find_in(grounds, type); }
const ModelMesh* Definitions::model(std::string_view name) const { return find_in(models, name); }
const ParticleDef* Definitions::particle(std::string_view id) const { return find_in(particles, id); }

std::optional<uint16_t> Definitions::object_type(std::string_view id) const {
  const uint16_t* type = find_in(object_ids, id);
  return type ? std::optional<uint16_t>(*type) : std::nullopt;
}

std::optional<uint16_t> Definitions::ground_type(std::string_view id) const {
  const uint16_t* type = find_in(ground_ids, id);
  return type ? std::optional<uint16_t>(*type) : std::nullopt;
}

}  // namespace qlm::data

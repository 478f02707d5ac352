/*
 * Looks up loaded definitions by type or by id, and fills the ground and object maps from XML. A
 * loader parses the whole document first, then enters each kept element twice: its id leads to a
 * type, and its type leads to the definition. Looking up by id therefore takes two steps,
 * object_type() and then object().
 */
#include "data/definitions.hpp"

namespace qlm::data {
namespace {

template <class Map, class Key>
const typename Map::mapped_type* find_in(const Map& map, const Key& key) {
  const auto found = map.find(key);
  // Points into the map. Later insertions do not move the entry, but loading the same type again
  // overwrites what it points to.
  return found == map.end() ? nullptr : &found->second;
}

}  // namespace

const ObjectDef* Definitions::object(uint16_t type) const { return find_in(objects, type); }
const GroundDef* Definitions::ground(uint16_t type) const { return find_in(grounds, type); }
const ModelMesh* Definitions::model(std::string_view name) const { return find_in(models, name); }
const ParticleDef* Definitions::particle(std::string_view id) const { return find_in(particles, id); }

std::optional<uint16_t> Definitions::object_type(std::string_view id) const {
  const uint16_t* type = find_in(object_ids, id);
  // Type 0 is a possible result, so absence needs the empty optional.
  return type ? std::optional<uint16_t>(*type) : std::nullopt;
}

std::optional<uint16_t> Definitions::ground_type(std::string_view id) const {
  const uint16_t* type = find_in(ground_ids, id);
  return type ? std::optional<uint16_t>(*type) : std::nullopt;
}

}  // namespace qlm::data

namespace qlm::data {

base::Status load_ground_defs(Definitions& store, std::string_view text) {
  auto elements = parse_xml_children(text, "Ground");
  // Returns before the store is touched, so a refused document changes nothing.
  if (!elements) return elements.take_error();
  store.grounds.reserve(store.grounds.size() + elements->size());
  store.ground_ids.reserve(store.ground_ids.size() + elements->size());
  for (Element& element : *elements) {
    GroundDef def = parse_ground_def(std::move(element));
    // An id that was loaded before now names this type. Ids of a definition replaced below stay
    // and lead to its replacement.
    store.ground_ids.insert_or_assign(def.id, def.type);
    // Copied so that the key does not refer into the object being moved from.
    const uint16_t type = def.type;
    store.grounds.insert_or_assign(type, std::move(def));
  }
  return {};
}

base::Status load_object_defs(Definitions& store, std::string_view text) {
  auto elements = parse_xml_children(text, "Object");
  if (!elements) return elements.take_error();
  store.objects.reserve(store.objects.size() + elements->size());
  store.object_ids.reserve(store.object_ids.size() + elements->size());
  for (Element& element : *elements) {
    // Pet definitions are not object types of the world: they are left out entirely.
    if (element.has_child("PetBehavior") || element.has_child("PetAbility")) continue;
    // Takes the element's contents, so the child checks have to come first.
    ObjectDef def = parse_object_def(std::move(element));
    store.object_ids.insert_or_assign(def.id, def.type);
    const uint16_t type = def.type;
    store.objects.insert_or_assign(type, std::move(def));
  }
  return {};
}

}  // namespace qlm::data

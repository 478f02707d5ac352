#pragma once
// The one store of the loaded game definitions, filled once at start-up and read-only afterwards.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/result.hpp"
#include "data/ground_def.hpp"
#include "data/model.hpp"
#include "data/object_def.hpp"
#include "data/particle_def.hpp"

namespace qlm::data {

// Lets the text-keyed maps be searched with a string_view, without building a string.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
template <class Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

struct Definitions {
  std::unordered_map<uint16_t, GroundDef> grounds;
  std::unordered_map<uint16_t, ObjectDef> objects;
  TextMap<uint16_t> object_ids;
  TextMap<uint16_t> ground_ids;
  TextMap<ModelMesh> models;
  TextMap<ParticleDef> particles;

  // Each gives null (or none) for an unknown key; callers then draw or do nothing for that thing.
  const ObjectDef* object(uint16_t type) const;
  const GroundDef* ground(uint16_t type) const;
  std::optional<uint16_t> object_type(std::string_view id) const;
  std::optional<uint16_t> ground_type(std::string_view id) const;
  const ModelMesh* model(std::string_view name) const;
  const ParticleDef* particle(std::string_view id) const;
};

// Read every "Ground" (or "Object") child of one definition file into the store; a later
// definition of a type replaces an earlier one. Objects with a "PetBehavior" or "PetAbility" child
// are skipped. A document the XML reader refuses gives its error and leaves the store as it was.
base::Status load_ground_defs(Definitions& store, std::string_view text);
base::Status load_object_defs(Definitions& store, std::string_view text);

}  // namespace qlm::data

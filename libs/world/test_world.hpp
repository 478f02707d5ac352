#pragma once
// Small fixtures for the world tests: definitions from XML text, and worlds with known squares.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/definitions.hpp"
#include "world/world.hpp"

namespace qlm::world::testing {

inline data::Definitions make_defs(const std::string& grounds_xml, const std::string& objects_xml) {
  data::Definitions defs;
  EXPECT_TRUE(data::load_ground_defs(defs, "<Grounds>" + grounds_xml + "</Grounds>").ok());
  EXPECT_TRUE(data::load_object_defs(defs, "<Objects>" + objects_xml + "</Objects>").ok());
  return defs;
}

inline World make_world(int32_t width, int32_t height, int32_t seed = 1) {
  base::Result<World> world = World::create(width, height, "Test Map", seed);
  EXPECT_TRUE(world.ok());
  return std::move(world).value();
}

// Every square of the map set to one ground type.
inline void fill(World& world, int32_t ground) {
  for (int32_t y = 0; y < world.height; ++y)
    for (int32_t x = 0; x < world.width; ++x) world.set_tile(x, y, ground);
}

inline proto::StatEntry int_stat(uint8_t type, int32_t value) { return {type, value}; }
inline proto::StatEntry text_stat(uint8_t type, std::string value) { return {type, std::move(value)}; }

inline proto::server::NewObject new_object(int32_t id, int32_t type, float x, float y,
                                           const std::vector<proto::StatEntry>& stats = {}) {
  proto::server::NewObject added{type, proto::ObjectStatus{id, x, y, {}}};
  added.status.stats.assign(stats.begin(), stats.end());
  return added;
}

// Adds objects through an Update, as the server would.
inline void add_objects(World& world, const data::Definitions& defs, std::vector<proto::server::NewObject> objects,
                        int32_t now = 0) {
  proto::server::Update update;
  update.new_objects = std::move(objects);
  world.apply_update(update, defs, now);
}

}  // namespace qlm::world::testing

#pragma once
// Ground definitions: the look and walking properties of one ground type of the tile map.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "data/element.hpp"
#include "data/texture.hpp"

namespace qlm::data {

enum class GroundAnimateKind : uint8_t { NoAnimation = 0, Wave = 1, Flow = 2 };

struct GroundAnimate {
  double dx = 0;
  double dy = 0;
  GroundAnimateKind kind = GroundAnimateKind::NoAnimation;
};

struct GroundDef {
  std::string id;
  std::string display_id;
  Element element;  // the whole "Ground" element
  TextureRef texture;
  std::optional<TextureRef> edge;
  std::optional<TextureRef> corner;        // only read with an edge
  std::optional<TextureRef> inner_corner;  // only read with an edge
  std::optional<std::pair<TextureRef, GroundAnimate>> top;
  std::optional<uint32_t> color;
  GroundAnimate animate;
  double speed = 1;
  double x_offset = 0;
  double y_offset = 0;
  double slide_amount = 0;
  int32_t min_damage = 0;
  int32_t max_damage = 0;
  int32_t blend_priority = -1;
  int32_t composite_priority = 0;
  uint16_t type = 0;  // "type" attribute; the key of Definitions::grounds
  bool no_walk = false;
  bool push = false;
  bool sink = false;
  bool sinking = false;
  bool random_offset = false;
  bool same_type_edge_mode = false;
};

// Both never fail: what is missing takes its default.
GroundDef parse_ground_def(const Element& ground);
GroundDef parse_ground_def(Element&& ground);  // keeps the element without copying it
GroundAnimate parse_animate(const Element& animate);

}  // namespace qlm::data

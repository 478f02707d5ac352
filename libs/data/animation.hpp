#pragma once
// Animations of object and particle definitions: frames with their pictures and times. When an
// animation plays is up to the world view; this is only what the files say.

#include <cstdint>
#include <vector>

#include "data/element.hpp"
#include "data/texture.hpp"

namespace qlm::data {

struct AnimationFrame {
  TextureRef texture;
  int32_t time = 0;  // ms
};

struct AnimationDef {
  std::vector<AnimationFrame> frames;
  double prob = 1;
  int32_t period = 0;         // ms
  int32_t period_jitter = 0;  // ms
  bool sync = false;
};

AnimationDef parse_animation(const Element& animation);
// Every "Animation" child of a definition, in document order.
std::vector<AnimationDef> collect_animations(const Element& definition);

}  // namespace qlm::data

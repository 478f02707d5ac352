#pragma once
// A pass's sprite records kept with what they were drawn from, so that a frame whose pass is drawn
// from the same pushes them again as they were, found in place where the frame before left them.

#include <cstdint>
#include <utility>
#include <vector>

#include "render/frame_lists.hpp"

namespace qlm::app {

template <class Input>
struct KeptPass {
  std::vector<Input> inputs;      // this frame's, gathered by the pass
  std::vector<Input> drawn_from;  // those the last frame drew from, which the records hold while kept
  float scale = 0;                // the world scale they were drawn at
  uint64_t source = 0;            // and whatever else the pass draws them with, as bits
  uint32_t page_size = 0;         // of the pages they were drawn on; 0 while none are kept
  std::vector<render::Instance> records;
  std::vector<std::pair<uint16_t, uint32_t>> groups;  // (page group, record count), in order
  render::PushedPlace place;

  bool holds(float s, uint64_t with, uint32_t pages) const {
    return page_size != 0 && page_size == pages && scale == s && source == with && inputs == drawn_from;
  }
};

}  // namespace qlm::app

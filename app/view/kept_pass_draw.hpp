#pragma once
// Drawing a pass through its kept records (see KeptPass).

#include "gfx/text.hpp"
#include "render/renderer.hpp"
#include "view/kept_pass.hpp"

namespace qlm::app {

// With kept.inputs gathered, and `source` the bits of what else the pass draws with: pushes the kept records when they were drawn from the same inputs,
// else draws the pass with `draw` and keeps what it pushed when the frame before drew from the same
// inputs too, so that a pass on the move keeps nothing.
template <class Input, class Draw>
void draw_kept_pass(KeptPass<Input>& kept, render::Renderer& renderer, float s, uint64_t source, Draw draw) {
  if (kept.holds(s, source, renderer.page_size)) {
    renderer.push_sprite_block(kept.records, kept.groups, kept.place);
    return;
  }
  const size_t first = renderer.instance_count(), first_batch = renderer.batches.size();
  draw();
  const bool again = kept.scale == s && kept.source == source && kept.inputs == kept.drawn_from;
  kept.page_size = 0;
  if (again && records_since(renderer, first, first_batch, kept.records, kept.groups)) {
    kept.page_size = renderer.page_size;
    kept.place = {};
  }
  kept.drawn_from.swap(kept.inputs);
  kept.scale = s;
  kept.source = source;
}

}  // namespace qlm::app

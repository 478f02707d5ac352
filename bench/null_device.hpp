#pragma once
// The null device keeps every submission and texture write, for the tests that read them back; a
// real device drops a command list once it has carried it out. A benchmark that runs frame after
// frame over the null device drops them each frame too, so that it measures the frames and not a
// record that grows with every one of them (fresh memory, page faults and all).

#include "render/gpu_null.hpp"
#include "render/renderer.hpp"

namespace qlm::bench {

inline void drop_recorded_frame(render::Renderer& renderer) {
  if (auto* device = dynamic_cast<render::gpu::NullDevice*>(renderer.device.get())) {
    device->submissions.clear();
    device->texture_writes.clear();
  }
}

}  // namespace qlm::bench

#pragma once
// The OpenGL 3.3 core back-end of the GPU seam, on an SDL2 window's GL context.
//
// How the WebGPU-shaped model maps onto GL:
// - The surface is the window's default framebuffer; its texture reads back rows flipped so that
//   row 0 is the top, like every other back-end.
// - Bind groups are applied at draw time through the pipeline layout: texture bindings get texture
//   units and uniform buffers uniform-block points in layout order; a group's sampler is bound to
//   the units of that group's textures.
// - GL has no base instance, so instance-rate attributes are re-pointed for each draw that starts
//   past instance 0.
// - Rendering into a texture stores the top of the picture in its last row; programs that sample
//   such a texture flip v.

#include "render/gpu.hpp"

#include <memory>

struct SDL_Window;

namespace qlm::render::gpu {

// Sets the SDL GL attributes (3.3 core, double-buffered, no depth or stencil, no sRGB); call before
// the window is created, and create the window with gl_window_flags().
void set_gl_window_attributes();
uint32_t gl_window_flags();

// Creates the window's GL context and the device over it. Fails with "no graphics adapter" when no
// 3.3 core context can be had (the reason goes to the GPU layer's log).
base::Result<std::unique_ptr<Device>> create_gl_device(SDL_Window* window);

}  // namespace qlm::render::gpu

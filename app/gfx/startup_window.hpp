#pragma once
// The graphics start-up on a freshly created window: the OpenGL device and the renderer for the
// window's inner size, then everything start_graphics loads. Runs on the main thread; create the
// window with render::gpu::gl_window_flags() after render::gpu::set_gl_window_attributes().

#include "gfx/graphics.hpp"

struct SDL_Window;

namespace qlm::app {

StartupResult start_renderer_and_assets(SDL_Window* window);

}  // namespace qlm::app

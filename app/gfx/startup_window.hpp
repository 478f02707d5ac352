#pragma once
// The graphics start-up on a freshly created window: the OpenGL device and the renderer for the
// window's inner size, then start_graphics with the assets read ahead (or read now when none
// were). Runs on the main thread; create the window with render::gpu::gl_window_flags() after
// render::gpu::set_gl_window_attributes().

#include "gfx/graphics.hpp"

struct SDL_Window;

namespace qlm::app {

// The first half: the OpenGL device and the renderer, the error when the driver offers no
// OpenGL 3.3 core context.
base::Result<render::Renderer> create_window_renderer(SDL_Window* window);

StartupResult start_renderer_and_assets(SDL_Window* window, AssetsAhead assets = {});

}  // namespace qlm::app

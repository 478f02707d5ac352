/*
 * Creates the OpenGL device for a window, then a renderer of the window's drawable size in pixels,
 * and passes it on to start_graphics; an error in either step returns before the assets are taken.
 */
#include "gfx/startup_window.hpp"

#include <SDL.h>

#include "render/gpu_gl.hpp"

namespace qlm::app {

base::Result<render::Renderer> create_window_renderer(SDL_Window* window) {
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(window, &width, &height);
  auto device = render::gpu::create_gl_device(window);
  if (!device) return device.take_error();
  // Clamped before the cast, since a negative size would turn into a huge unsigned one.
  return render::Renderer::create(std::move(device).value(), static_cast<uint32_t>(std::max(width, 0)),
                                  static_cast<uint32_t>(std::max(height, 0)));
}

StartupResult start_renderer_and_assets(SDL_Window* window, AssetsAhead assets) {
  auto renderer = create_window_renderer(window);
  if (!renderer) return renderer.take_error();
  return start_graphics(std::move(renderer).value(), assets.take());
}

}  // namespace qlm::app

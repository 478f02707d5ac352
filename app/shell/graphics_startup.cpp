/*
 * Builds the OpenGL device on the window, the renderer on that device, then locates and checks the
 * asset manifest, stopping at the first step that fails and returning its error as the result.
 */
#include "shell/graphics_startup.hpp"

#include "assets/manifest.hpp"
#include "assets/source.hpp"
#include "render/gpu_gl.hpp"
#include "shell/window.hpp"

namespace qlm::app {

StartupResult start_renderer_and_assets(const std::shared_ptr<Window>& window) {
  auto device = render::gpu::create_gl_device(static_cast<SDL_Window*>(window->native));
  if (!device) return device.take_error();
  const Size size = window->inner_size();
  auto renderer = render::Renderer::create(std::move(*device), size.width, size.height);
  if (!renderer) return renderer.take_error();

  auto source = assets::locate_assets();
  if (!source) return base::Error{source.error().fmt()};
  auto manifest_bytes = assets::read_file_bytes(source->manifest_path);
  if (!manifest_bytes) return base::Error{manifest_bytes.error().fmt()};
  // The parsed manifest is dropped at once; parsing here only turns a malformed one into a
  // start-up error. The definitions in the result start out empty.
  if (auto manifest = assets::parse_manifest(*manifest_bytes); !manifest) {
    return base::Error{manifest.error().fmt()};
  }
  return std::make_unique<Graphics>(Graphics{std::move(*renderer), {}});
}

}  // namespace qlm::app

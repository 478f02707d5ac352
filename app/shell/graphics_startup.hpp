#pragma once
// The graphics state and the result of its start-up, which comes back to the event loop as its
// user event: the ready state, or the error text.

#include "base/result.hpp"
#include "data/definitions.hpp"
#include "render/renderer.hpp"

#include <memory>

namespace qlm::app {

struct Window;

struct Graphics {
  render::Renderer renderer;
  data::Definitions definitions;
};

using StartupResult = base::Result<std::unique_ptr<Graphics>>;

// The renderer and asset start-up for the window, run to completion on the calling thread.
StartupResult start_renderer_and_assets(const std::shared_ptr<Window>& window);

}  // namespace qlm::app

/*
 * Tells sRGB formats from plain ones and gives surface statuses fixed texts.
 */
#include "render/gpu.hpp"

namespace qlm::render::gpu {

bool is_srgb(TextureFormat format) {
  return format == TextureFormat::Rgba8UnormSrgb || format == TextureFormat::Bgra8UnormSrgb;
}

std::string_view to_text(SurfaceStatus status) {
  switch (status) {
    case SurfaceStatus::Success: return "success";
    case SurfaceStatus::Timeout: return "the surface timed out";
    case SurfaceStatus::Outdated: return "the surface is outdated";
    case SurfaceStatus::Lost: return "the surface was lost";
    case SurfaceStatus::OutOfMemory: return "out of memory";
    case SurfaceStatus::Other: return "surface error";
  }
  // Reached only by a value outside the enum; without a default case, compilers can warn of an
  // unhandled status.
  return "surface error";
}

}  // namespace qlm::render::gpu

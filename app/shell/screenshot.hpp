#pragma once
// Screenshots: the format comes from the file name's extension (PNG or JPEG); the file is written
// under a temporary name beside the target and then moved over it, so a failed shot never
// truncates an existing file.

#include "base/result.hpp"
#include "render/rgba_image.hpp"

#include <string>
#include <string_view>

namespace qlm::app {

enum class ShotFormat { Png, Jpeg };

// PNG for .png, JPEG for .jpg/.jpeg/.jpe/.jif/.jfif (any case); other image extensions are
// refused as unsupported, anything else as naming no format.
base::Result<ShotFormat> shot_format_for(std::string_view path);

// PNG: default compression, adaptive filtering, RGBA. JPEG: quality 75, alpha dropped.
base::Status save_screenshot(const std::string& path, const render::RgbaImage& image);

}  // namespace qlm::app

#pragma once
// Screenshots: the format comes from the file name's extension (PNG or JPEG); the file is written
// under a temporary name beside the target and then moved over it (replacing an earlier shot on
// every platform), so a failed shot never truncates an existing file.

#include "assets/image.hpp"
#include "base/result.hpp"

#include <string>
#include <string_view>

namespace qlm::app {

enum class ShotFormat { Png, Jpeg };

// PNG for .png, JPEG for .jpg/.jpeg/.jpe/.jif/.jfif (any case); other image extensions are
// refused as unsupported, anything else as naming no format.
base::Result<ShotFormat> shot_format_for(std::string_view path);

// PNG: default compression, adaptive filtering, RGBA. JPEG: quality 75, alpha dropped. `path` is
// UTF-8 text.
base::Status save_screenshot(const std::string& path, const assets::RgbaImage& image);

}  // namespace qlm::app

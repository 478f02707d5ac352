#pragma once
// The names a release may give its files: relative paths below the install folder, segments
// separated by "/". Anything that could name a place outside that folder is refused.

#include <string_view>

#include "base/result.hpp"

namespace qlm::release {

// Refuses empty names, absolute and drive-prefixed names, backslashes, NUL bytes, and empty,
// "." or ".." segments (the last two so that every accepted name is the one spelling of its file,
// which the asset clean-up compares exactly).
base::Status check_release_path(std::string_view path);

}  // namespace qlm::release

#pragma once
// Which sound paths may become part of a download address, and the address they become.

#include <string>
#include <string_view>

namespace qlm::app {

// True for one or more segments of ASCII letters, digits, "_" and "-", separated by single "/":
// "sfx/monster/default_hit". Such segments are their own percent-encoding.
bool is_safe_sound_path(std::string_view path);

// "<base>/<path>.mp3"; the base has no trailing "/".
std::string sound_address(std::string_view sound_base, std::string_view path);

}  // namespace qlm::app

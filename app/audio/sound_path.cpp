/*
 * A one-pass whitelist check decides whether a path may be used, and a plain join builds the
 * address; the join checks nothing itself, so the check has to come first.
 */
#include "audio/sound_path.hpp"

namespace qlm::app {
namespace {

bool is_segment_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

bool is_safe_sound_path(std::string_view path) {
  // Starts true so that an empty path and a leading "/" fail just as "sfx//a" does.
  bool segment_empty = true;
  for (const char c : path) {
    if (c == '/') {
      if (segment_empty) return false;
      segment_empty = true;
    } else if (is_segment_char(c)) {
      segment_empty = false;
    } else {
      return false;
    }
  }
  return !segment_empty;
}

std::string sound_address(std::string_view sound_base, std::string_view path) {
  std::string address;
  // The 5 covers the "/" and ".mp3".
  address.reserve(sound_base.size() + path.size() + 5);
  address.append(sound_base).append("/").append(path).append(".mp3");
  return address;
}

}  // namespace qlm::app

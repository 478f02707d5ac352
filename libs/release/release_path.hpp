#pragma once
// The names a release may give its files: relative paths below the install folder, segments
// separated by "/". Anything that could name a place outside that folder is refused, and so is
// anything that Windows would store as another name, so that every accepted name is the one
// spelling of its file on every platform.

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace qlm::release {

// The rule of base::check_relative_name (no empty, absolute or drive-prefixed names, no
// backslash, NUL byte or ".." segment), and no empty or "." segments either. Segments that a
// Windows file system cannot hold as written are refused too: a trailing dot or space, a ":"
// (a stream suffix), the characters < > " | ? * and control characters, and device names (CON,
// NUL, COM1, LPT1, ... with or without an extension).
base::Status check_release_path(std::string_view path);

// How the install folder's file system tells two names apart.
enum class NameMatching {
  exact,      // byte by byte
  case_blind  // letters compared without case, as on Windows
};
#ifdef _WIN32
inline constexpr NameMatching kHostNameMatching = NameMatching::case_blind;
#else
inline constexpr NameMatching kHostNameMatching = NameMatching::exact;
#endif

// A key that is equal for two accepted names exactly when they name one file.
std::string file_identity(std::string_view path, NameMatching matching);

}  // namespace qlm::release

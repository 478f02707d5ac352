#pragma once
// Paths as the program's UTF-8 texts, and the rule that keeps names from data files inside
// their folder.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace qlm::base {

// The path as UTF-8 text; whatever the system reports that is not valid Unicode becomes U+FFFD.
std::string path_to_text(const std::filesystem::path& path);

// The path that a UTF-8 text names.
std::filesystem::path text_to_path(std::string_view text);

// Accepts a file name from a data file (an asset or release manifest) only when it stays inside
// the folder it is relative to: not empty, not absolute, no drive prefix, no backslash or NUL byte
// and no ".." segment; segments are separated by '/'. The error text says what is wrong.
Status check_relative_name(std::string_view name);

}  // namespace qlm::base

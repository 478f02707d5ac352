#pragma once
// Files only the user may read: folders made with mode 0700 and files with mode 0600, written in
// full and flushed to disk, and replaced through a temporary file so that a reader sees either
// the old file or the new one, never a part of one.

#include "base/result.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qlm::app {

// Creates the folder (mode 0700) and any missing parents, and narrows an existing folder to 0700.
base::Status make_private_folder(const std::filesystem::path& folder);

// Writes `bytes` as the file `path` (mode 0600) and flushes it to disk. With `must_be_new` an
// existing file is an error (its text is the system's "File exists") and is left alone;
// otherwise an existing file is truncated. Errors carry the system's error text.
base::Status write_private_file(const std::filesystem::path& path, std::string_view bytes, bool must_be_new);

// Writes `bytes` to `temporary`, flushes it and renames it over `target`. On failure the target
// is unchanged; a temporary file left by a failed rename stays.
base::Status replace_private_file(const std::filesystem::path& target, const std::filesystem::path& temporary,
                                  std::string_view bytes);

// The whole content of a file, or none when it is missing or cannot be read.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace qlm::app

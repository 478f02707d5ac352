#pragma once
// Digests of installed and staged files, remembered by length and modification time so that a
// cycle without changes reads only metadata.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace qlm::app {

struct FileHashEntry {
  uint64_t length = 0;
  std::optional<std::filesystem::file_time_type> modified;
  std::string sha256;
};

using FileHashCache = std::map<std::filesystem::path, FileHashEntry>;

// The SHA-256 of the regular file at `path` (not through a symbolic link) as 64 lowercase
// hexadecimal digits, from the cache when its length and modification time are unchanged; absent
// when it cannot be read.
std::optional<std::string> cached_file_sha256(FileHashCache& cache, const std::filesystem::path& path);

// Records a digest that is already known (a file the updater has just moved into place).
void remember_file_sha256(FileHashCache& cache, const std::filesystem::path& path, std::string sha256);

}  // namespace qlm::app

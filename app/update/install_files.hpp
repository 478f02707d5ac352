#pragma once
// File operations of the updater inside its install folder. None of them follows a symbolic
// link out of the folder, and deletions touch only names the updater itself makes or lists.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/result.hpp"

namespace qlm::app {

// What sits at `path` itself, a link never followed. On Windows the C++ library's symlink_status
// reads through symbolic links and junctions, so there any reparse point counts as a link.
std::filesystem::file_status status_no_follow(const std::filesystem::path& path, std::error_code& error);

// `relative` (a release file name, segments separated by "/") joined to `root`, refused when the
// name could leave the folder or when an existing folder on the way is a symbolic link.
base::Result<std::filesystem::path> path_inside(const std::filesystem::path& root, std::string_view relative);

// Every file below `folder` as (prefix "/" name..., full path), in listing order. Real folders are
// descended; symbolic links are neither listed nor followed; unreadable entries are skipped.
std::vector<std::pair<std::string, std::filesystem::path>> list_files_recursive(
    const std::filesystem::path& folder, std::string_view prefix);

// The name a displaced file gets: its own name, ".old-" and the time in milliseconds.
std::filesystem::path displaced_path(const std::filesystem::path& target, uint64_t unix_ms);
// True for names displaced_path makes ("<name>.old-<digits>").
bool is_displaced_name(std::string_view file_name);
// Deletes the displaced files left in the install folder itself (not in its sub-folders).
// Failures are ignored: a displaced executable may still be running.
void remove_old_files(const std::filesystem::path& install_dir);

// Writes `content` to `path` as a new file (an existing file or link of that name is removed
// first, never followed) and flushes it to the disk, so that a file renamed into place later is
// never found empty after a power cut.
base::Status write_file_durably(const std::filesystem::path& path, std::string_view content);

// The same piece by piece: made by create, filled by write, flushed to the disk by finish. A file
// let go of before finish is closed as it is, for the caller to remove.
class DurableFile {
 public:
  static base::Result<DurableFile> create(const std::filesystem::path& path);
  base::Status write(std::string_view piece);
  base::Status finish();
  DurableFile(DurableFile&&) noexcept;
  DurableFile& operator=(DurableFile&&) noexcept;
  ~DurableFile();

 private:
  DurableFile() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A folder entry's name as UTF-8, with invalid sequences replaced.
std::string file_name_text(const std::filesystem::path& path);

}  // namespace qlm::app

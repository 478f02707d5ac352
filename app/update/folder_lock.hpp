#pragma once
// An advisory lock on a file, held by one process (or one updater) at a time: two clients that
// share an install folder, or the two processes of a hand-over, never update it together.

#include <filesystem>
#include <cstdint>
#include <optional>
#include <string>

#include "base/result.hpp"

namespace qlm::app {

// Why the lock file could not be opened; `not_writable` when its folder refuses a new file (no
// permission, a read-only medium), which no later try will change.
struct LockError {
  std::string text;
  bool not_writable = false;
};

class FolderLock {
 public:
  // Takes the lock on `lock_file` (created when missing, hidden on Windows, never through a
  // symbolic link) without waiting: none when someone else holds it, an error when the file
  // cannot be opened.
  static base::Result<std::optional<FolderLock>, LockError> try_acquire(const std::filesystem::path& lock_file);

  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

 private:
  explicit FolderLock(intptr_t handle) : handle_(handle) {}
  void release();

  intptr_t handle_;  // a file descriptor, or a Windows HANDLE
};

}  // namespace qlm::app

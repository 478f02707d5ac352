#pragma once
// The log of a run that has no standard error stream (a Windows program started from Explorer):
// the file "log.txt" in the per-user folder, bounded in size, with the run before's log kept
// beside it as "log.old.txt".

#include <spdlog/common.h>

#include <cstdint>
#include <filesystem>

#include "base/result.hpp"

namespace qlm::base {

inline constexpr uint64_t kLogFileLimit = 8 * 1024 * 1024;
inline constexpr const char* kLogFileName = "log.txt";
inline constexpr const char* kOldLogFileName = "log.old.txt";

// Moves `folder`/log.txt over log.old.txt, then starts a new log.txt (mode 0600). Lines are
// written as they come; the line that would pass `limit` bytes is replaced by one that says the
// log is full, and later lines are dropped. The folder must exist. Another process may keep
// writing the old file (the one that handed the game over): on Windows it is opened so that it
// can still be moved, and when the move fails the new lines follow the old ones.
Result<spdlog::sink_ptr> open_log_file(const std::filesystem::path& folder, uint64_t limit = kLogFileLimit);

}  // namespace qlm::base

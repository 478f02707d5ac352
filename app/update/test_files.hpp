#pragma once
// File helpers of the updater's tests.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace qlm::app::testing {

// The file's bytes, or none when it cannot be opened.
inline std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes the bytes, creating the folders on the way.
inline void write_file(const std::filesystem::path& path, std::string_view content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// Why the cases with symbolic links are skipped in a Windows build: its C++ library makes none
// there (create_symlink: "Function not implemented"), and symlink_status reads through a link
// made by the system's own call.
inline constexpr const char* kNoLinksOnWindows =
    "the C++ library on Windows neither makes symbolic links nor tells them from what they name";

}  // namespace qlm::app::testing

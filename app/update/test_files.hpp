#pragma once
// File helpers of the updater's tests.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

#include "testpeer/temp_folder.hpp"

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

// Makes a symbolic link at `link` that names `target`, a folder link when `folder`; false when
// none was made. The C++ library on Windows makes no links, so there the system's own call makes
// them (without privilege in developer mode); Wine's reports success and makes nothing, hence the
// look at what is there afterwards.
inline bool make_link(const std::filesystem::path& target, const std::filesystem::path& link, bool folder) {
#ifdef _WIN32
  const DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE | (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
  if (!::CreateSymbolicLinkW(link.c_str(), target.c_str(), flags)) return false;
  const DWORD attributes = ::GetFileAttributesW(link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
  std::error_code error;
  if (folder) {
    std::filesystem::create_directory_symlink(target, link, error);
  } else {
    std::filesystem::create_symlink(target, link, error);
  }
  return !error;
#endif
}

// Whether this system lets the tests make symbolic links: always on POSIX; on Windows only with
// developer mode or the privilege, and never under Wine.
inline bool system_makes_links() {
#ifdef _WIN32
  qlm::testpeer::TempFolder folder;
  std::ofstream(folder / "target") << "x";
  return make_link(folder / "target", folder / "link", false);
#else
  return true;
#endif
}

// Why the cases with symbolic links are skipped where system_makes_links() is false.
inline constexpr const char* kNoLinksHere =
    "this system makes no symbolic links (Windows without developer mode, or Wine)";

}  // namespace qlm::app::testing

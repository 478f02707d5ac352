#pragma once
// The asset folder: where it is (beside the executable, or in a development checkout), and
// reading files from it by name.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "assets/error.hpp"
#include "base/result.hpp"

namespace qlm::assets {

using Bytes = std::vector<uint8_t>;

// Where asset files are read from; paths are texts with '/' separators.
struct AssetSource {
  std::string manifest_path;
  std::string root;    // the folder names are relative to; ends with '/' unless empty
  std::string suffix;  // appended after every name; empty as made here

  AssetSource() = default;
  // Backslashes become '/', and a non-empty root gets a final '/'.
  AssetSource(std::string_view manifest_path, std::string_view root);

  // Reads root + name + suffix (joined as text, so a name may reach into subfolders). A name that
  // would leave the folder (empty, absolute, drive-prefixed, with a backslash or a ".." segment)
  // is refused with an Io error, without touching the file system.
  base::Result<Bytes, AssetError> read(std::string_view name) const;
};

// The whole file; any failure is the Io variant with `path` and the system's text.
base::Result<Bytes, AssetError> read_file_bytes(std::string_view path);

// Finds the asset folder from the executable's path and the current folder; NotFound otherwise.
base::Result<AssetSource, AssetError> locate_assets();

// The same search from given starting points; an empty path is a point that cannot be determined.
base::Result<AssetSource, AssetError> locate_assets_from(const std::filesystem::path& executable,
                                                         const std::filesystem::path& current_folder);

}  // namespace qlm::assets

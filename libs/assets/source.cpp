/*
 * Locates the asset folder and reads files from it as raw bytes. A search yields an AssetSource
 * whose texts use forward slashes, and its read joins root, name and suffix before handing the
 * path to read_file_bytes. The search tests a folder beside the executable first, then climbs from
 * the current folder and from the executable. Failures come back as AssetError values.
 */
#include "assets/source.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "base/paths.hpp"
#include "base/platform.hpp"

namespace qlm::assets {
namespace {

namespace fs = std::filesystem;

std::string with_slashes(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

// Tests that fail for any reason (missing, no access, malformed path) count as "no".
bool is_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool is_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

AssetSource source_of(const fs::path& manifest, const fs::path& root) {
  return AssetSource(base::path_to_text(manifest), base::path_to_text(root));
}

struct FileCloser {
  // unique_ptr does not call its deleter on null, so a failed open does not reach fclose.
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::FILE* open_for_reading(std::string_view path) {
#ifdef _WIN32
  // Narrow fopen on Windows reads paths in the active code page, so the text goes through a wide
  // path.
  return _wfopen(base::text_to_path(path).c_str(), L"rb");
#else
  // A string_view need not end in a NUL, so it is copied into a string first.
  return std::fopen(std::string(path).c_str(), "rb");
#endif
}

}  // namespace

AssetSource::AssetSource(std::string_view manifest_path, std::string_view root)
    : manifest_path(with_slashes(manifest_path)), root(with_slashes(root)) {
  // The parameter hides the member, hence this->. An empty root stays empty: a "/" would turn
  // relative names into absolute ones.
  if (!this->root.empty() && this->root.back() != '/') this->root += '/';
}

base::Result<Bytes, AssetError> AssetSource::read(std::string_view name) const {
  std::string path = root;
  path.append(name).append(suffix);
  // The path is built before this check so that the error can carry it; nothing has been opened
  // yet.
  if (const base::Status safe = base::check_relative_name(name); !safe.ok()) {
    return AssetError::io(std::move(path), fmt::format("{}; asset names stay inside the asset folder",
                                                       safe.error().text));
  }
  return read_file_bytes(path);
}

base::Result<Bytes, AssetError> read_file_bytes(std::string_view path) {
  const auto fail = [&](int code) {
    return AssetError::io(std::string(path), std::generic_category().message(code));
  };
  // The system would stop at a NUL byte and read another file than the one named.
  if (path.find('\0') != std::string_view::npos) return fail(EINVAL);
  // Cleared so that a code left by an earlier call is not reported as the reason for this failure.
  errno = 0;
  std::unique_ptr<std::FILE, FileCloser> file(open_for_reading(path));
  if (!file) return fail(errno ? errno : ENOENT);
  Bytes bytes;
  uint8_t chunk[1 << 16];
  for (;;) {
    const size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
    bytes.insert(bytes.end(), chunk, chunk + got);
    // A short count means the end or an error, told apart by ferror below. A file of 65536 bytes
    // takes a second read that returns 0.
    if (got < sizeof chunk) break;
  }
  if (std::ferror(file.get())) return fail(errno ? errno : EIO);
  return bytes;
}

base::Result<AssetSource, AssetError> locate_assets_from(const fs::path& executable,
                                                         const fs::path& current_folder) {
  // The release layout: assets/manifest.json beside the executable.
  if (!executable.empty() && executable.has_parent_path()) {
    const fs::path folder = executable.parent_path() / "assets";
    if (is_file(folder / "manifest.json")) return source_of(folder / "manifest.json", folder);
  }
  // A development checkout: the manifest in client-pc/assets, the files below client/src.
  for (const fs::path& start : {current_folder, executable}) {
    if (start.empty()) continue;
    for (fs::path folder = start;;) {
      const fs::path manifest = folder / "client-pc" / "assets" / "manifest.json";
      if (is_file(manifest) && is_folder(folder / "client" / "src")) {
        return source_of(manifest, folder / "client" / "src");
      }
      // The climb ends at a relative path's first part, which has no parent, or at a root such as
      // "/", which is its own parent.
      if (!folder.has_parent_path() || folder.parent_path() == folder) break;
      folder = folder.parent_path();
    }
  }
  return AssetError::not_found("no assets/manifest.json beside the executable, and not inside the repository");
}

base::Result<AssetSource, AssetError> locate_assets() {
  std::error_code error;
  fs::path current = fs::current_path(error);
  // An empty path makes the search skip this starting point and go on with the executable.
  if (error) current.clear();
  return locate_assets_from(base::executable_path(), current);
}

}  // namespace qlm::assets

/*
 * Gives the SHA-256 of files and reads their contents only when the length or modification time
 * differs from the remembered one. The metadata is read first in both public functions and also
 * decides what counts as a file at all. The cache belongs to the caller and is changed without any
 * locking here.
 */
#include "update/file_hash_cache.hpp"

#ifdef _WIN32
#include <fstream>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "release/digest.hpp"
#include "update/install_files.hpp"

namespace qlm::app {
namespace fs = std::filesystem;
namespace {

struct Metadata {
  uint64_t length = 0;
  // Absent when the system gives no time; such an entry is stored but never matches, so the file
  // is hashed anew on each call.
  std::optional<fs::file_time_type> modified;
};

std::optional<Metadata> read_metadata(const fs::path& path) {
  std::error_code error;
  // Only regular files are read: a folder, a pipe or a symbolic link under a release name counts
  // as missing (a link is replaced, never read through).
  if (!fs::is_regular_file(status_no_follow(path, error))) return std::nullopt;
  const uintmax_t length = fs::file_size(path, error);
  if (error) return std::nullopt;
  Metadata metadata{length, std::nullopt};
  const fs::file_time_type modified = fs::last_write_time(path, error);
  if (!error) metadata.modified = modified;
  return metadata;
}

#ifdef _WIN32
std::optional<std::string> hash_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  release::Sha256 hash;
  char buffer[64 * 1024];
  // The last, short block makes read() fail though it delivered bytes, so gcount() decides: a file
  // of 100 KiB gives 65536 bytes, then 36864, then 0, which ends the loop.
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
    hash.update(std::string_view(buffer, static_cast<size_t>(file.gcount())));
  }
  // Reaching the end also sets the fail state, so only bad() tells a real read error from the
  // normal end.
  if (file.bad()) return std::nullopt;
  return hash.finish_hex();
}
#else
std::optional<std::string> hash_file(const fs::path& path) {
  // A link put in the file's place after its metadata was read is not followed either.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  release::Sha256 hash;
  char buffer[64 * 1024];
  while (true) {
    // A read may return less than the buffer before the end of the file; only 0 means the end.
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    hash.update(std::string_view(buffer, static_cast<size_t>(n)));
  }
  ::close(fd);
  return hash.finish_hex();
}
#endif

}  // namespace

std::optional<std::string> cached_file_sha256(FileHashCache& cache, const fs::path& path) {
  const std::optional<Metadata> metadata = read_metadata(path);
  if (!metadata) return std::nullopt;
  if (const auto found = cache.find(path); found != cache.end()) {
    const FileHashEntry& entry = found->second;
    // The check that a time is present matters, because two absent times compare equal and would
    // pass for an unchanged file.
    if (entry.length == metadata->length && entry.modified && entry.modified == metadata->modified) {
      return entry.sha256;
    }
  }
  std::optional<std::string> digest = hash_file(path);
  if (!digest) return std::nullopt;
  // The metadata dates from before the contents were read. If the file changed in between and its
  // length or time shows it, the next call finds a mismatch and hashes again.
  cache[path] = FileHashEntry{metadata->length, metadata->modified, *digest};
  return digest;
}

void remember_file_sha256(FileHashCache& cache, const fs::path& path, std::string sha256) {
  const std::optional<Metadata> metadata = read_metadata(path);
  if (!metadata) {
    // With no regular file there, an older digest must not stay behind under this path.
    cache.erase(path);
    return;
  }
  cache[path] = FileHashEntry{metadata->length, metadata->modified, std::move(sha256)};
}

}  // namespace qlm::app

/*
 * Writes files meant for their owner alone and reads whole files back. A write opens the file,
 * narrows its mode, writes everything, flushes and closes, and the first failure is what the
 * caller hears of. Replacing a file writes a temporary one this way and then renames it over the
 * target, so a failed write leaves the old content in place. Small wrappers hide the differences
 * between the Windows and POSIX calls.
 */
#include "prefs/private_files.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qlm::app {
namespace fs = std::filesystem;

namespace {

base::Error system_error(int code) { return base::Error{std::generic_category().message(code)}; }

// The few file calls that differ between the platforms.
#ifdef _WIN32
int open_for_writing(const fs::path& path, bool must_be_new) {
  // The per-user profile folder already keeps other users out on Windows.
  const int flags = _O_WRONLY | _O_CREAT | _O_BINARY | (must_be_new ? _O_EXCL : _O_TRUNC);
  return ::_wopen(path.c_str(), flags, _S_IREAD | _S_IWRITE);
}
int make_owner_only(int) { return 0; }
long long write_some(int fd, const char* data, std::size_t size) {
  // _write takes an unsigned count and returns an int, so a piece stays at 2^30 bytes or less.
  return ::_write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
int flush_to_disk(int fd) { return ::_commit(fd); }
int close_file(int fd) { return ::_close(fd); }
#else
int open_for_writing(const fs::path& path, bool must_be_new) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (must_be_new ? O_EXCL : O_TRUNC), 0600);
}
// A file that existed before keeps its mode through O_TRUNC; narrow it.
int make_owner_only(int fd) { return ::fchmod(fd, 0600); }
long long write_some(int fd, const char* data, std::size_t size) { return ::write(fd, data, size); }
int flush_to_disk(int fd) { return ::fsync(fd); }
int close_file(int fd) { return ::close(fd); }
#endif

}  // namespace

base::Status make_private_folder(const fs::path& folder) {
  std::error_code error;
  // An error here is not reported: without the parent, making the folder itself fails below.
  if (folder.has_parent_path()) fs::create_directories(folder.parent_path(), error);
#ifdef _WIN32
  fs::create_directory(folder, error);
  if (error) return base::Error{error.message()};
#else
  // An existing folder is accepted, and the chmod below then narrows it too.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return system_error(errno);
  if (::chmod(folder.c_str(), 0700) != 0) return system_error(errno);
#endif
  return {};
}

base::Status write_private_file(const fs::path& path, std::string_view bytes, bool must_be_new) {
  const int fd = open_for_writing(path, must_be_new);
  if (fd < 0) return system_error(errno);
  // Done before the first byte goes in, so new content is not written under a wider mode.
  int failure = make_owner_only(fd) == 0 ? 0 : errno;
  for (std::size_t done = 0; failure == 0 && done < bytes.size();) {
    // A write may take only part: with 60 of 100 bytes done, the next starts at 60 and asks for
    // 40. An interrupted call is tried again.
    const long long n = write_some(fd, bytes.data() + done, bytes.size() - done);
    if (n >= 0) {
      done += static_cast<std::size_t>(n);
    } else if (errno != EINTR) {
      failure = errno;
    }
  }
  if (failure == 0 && flush_to_disk(fd) != 0) failure = errno;
  // The file is closed even after a failure; a close error counts only when nothing failed
  // earlier.
  if (close_file(fd) != 0 && failure == 0) failure = errno;
  return failure == 0 ? base::Status{} : base::Status{system_error(failure)};
}

base::Status replace_private_file(const fs::path& target, const fs::path& temporary, std::string_view bytes) {
  if (auto written = write_private_file(temporary, bytes, false); !written) return written;
  std::error_code error;
  // Both paths must be on one file system. On failure the temporary file stays for the caller to
  // remove.
  fs::rename(temporary, target, error);
  if (error) return base::Error{error.message()};
#ifndef _WIN32
  // The rename itself reaches the disk only with the folder's entry.
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
#endif
  return {};
}

std::optional<std::string> read_whole_file(const fs::path& path) {
#ifdef _WIN32
  std::unique_ptr<FILE, int (*)(FILE*)> file(_wfopen(path.c_str(), L"rb"), &std::fclose);
#else
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
#endif
  if (!file) return std::nullopt;
  std::string content;
  char buffer[8192];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get())) content.append(buffer, n);
  // fread returns 0 both at the end and on an error; this test tells a whole file from a part.
  if (std::ferror(file.get())) return std::nullopt;
  return content;
}

}  // namespace qlm::app

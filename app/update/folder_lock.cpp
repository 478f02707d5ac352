/*
 * Holds an exclusive lock on a file for as long as a FolderLock object lives. try_acquire() does
 * not wait for a holder: it gives the lock, an empty optional when another holder has it, or a
 * LockError when the file cannot be opened or locked. The handle is kept as an integer on both
 * systems, and moving passes it on, so that one object alone closes it. Releasing leaves the lock
 * file on disk.
 */
#include "update/folder_lock.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "base/paths.hpp"

namespace qlm::app {
namespace {

#ifdef _WIN32
constexpr intptr_t kNoHandle = -1;  // INVALID_HANDLE_VALUE
#else
// Descriptors are never negative, so -1 can mark an object that holds none.
constexpr intptr_t kNoHandle = -1;
#endif

// `code` is a Win32 error or an errno value, whichever the platform uses, and system_category()
// knows the texts of both. Missing rights and read-only media are marked apart from other
// failures.
LockError open_error(const std::filesystem::path& path, int code) {
#ifdef _WIN32
  const bool not_writable = code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT;
#else
  const bool not_writable = code == EACCES || code == EPERM || code == EROFS;
#endif
  return LockError{fmt::format("{}: {}", base::path_to_text(path), std::system_category().message(code)),
                   not_writable};
}

}  // namespace

#ifdef _WIN32
base::Result<std::optional<FolderLock>, LockError> FolderLock::try_acquire(const std::filesystem::path& lock_file) {
  // A reparse point (a link) is opened as itself, not followed. The file is the updater's own
  // business: hidden from Explorer, also when an earlier version made it visible.
  HANDLE file = ::CreateFileW(lock_file.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return open_error(lock_file, static_cast<int>(::GetLastError()));
  BY_HANDLE_FILE_INFORMATION info{};
  // The attribute in the open call applies only to a file it creates, so an existing visible file
  // needs this step. Its result is not checked, as the lock does not depend on it.
  if (::GetFileInformationByHandle(file, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) &&
      !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = info.dwFileAttributes | FILE_ATTRIBUTE_HIDDEN;
    ::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
  }
  OVERLAPPED at{};
  // Every contender locks the same single byte at offset 0, which is allowed even when the file is
  // empty.
  if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    // Read before CloseHandle, which may overwrite the last error.
    const DWORD code = ::GetLastError();
    ::CloseHandle(file);
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return std::optional<FolderLock>{};
    return open_error(lock_file, static_cast<int>(code));
  }
  return std::optional<FolderLock>{FolderLock(reinterpret_cast<intptr_t>(file))};
}

void FolderLock::release() {
  if (handle_ == kNoHandle) return;
  // Closing the handle drops the lock.
  ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = kNoHandle;
}
#else
base::Result<std::optional<FolderLock>, LockError> FolderLock::try_acquire(const std::filesystem::path& lock_file) {
  // Close-on-exec matters for the lock: a started program that inherited the descriptor would
  // share the open file and keep it locked after this process had closed its own.
  const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return open_error(lock_file, errno);
  // flock locks belong to the open file, so two updaters of one process exclude each other too.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int code = errno;
    if (code == EINTR) continue;
    ::close(fd);
    // Someone else holds the lock, which is an expected answer and not an error.
    if (code == EWOULDBLOCK) return std::optional<FolderLock>{};
    return open_error(lock_file, code);
  }
  return std::optional<FolderLock>{FolderLock(fd)};
}

void FolderLock::release() {
  // Makes a second release, or one on a moved-from object, do nothing; closing the old number
  // again could hit a descriptor opened since.
  if (handle_ == kNoHandle) return;
  ::close(static_cast<int>(handle_));  // closing drops the lock
  handle_ = kNoHandle;
}
#endif

// The source is left with kNoHandle, so its destructor does not close the handle now held here.
FolderLock::FolderLock(FolderLock&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  // Moving an object onto itself would otherwise release its own lock.
  if (this != &other) {
    release();
    handle_ = std::exchange(other.handle_, kNoHandle);
  }
  return *this;
}

FolderLock::~FolderLock() { release(); }

}  // namespace qlm::app

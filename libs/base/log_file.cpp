#include "base/log_file.hpp"

#include <spdlog/sinks/base_sink.h>

#include <mutex>
#include <string_view>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <windows.h>

#include "base/wide_text.hpp"
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "base/paths.hpp"

namespace qlm::base {
namespace {

// An append-only file that other processes may read, write, move and delete meanwhile.
class AppendFile {
 public:
  static Result<AppendFile> open(const std::filesystem::path& path) {
#ifdef _WIN32
    const HANDLE handle =
        CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
      return Error{path_to_text(path) + ": " + system_error_text(GetLastError())};
    return AppendFile(reinterpret_cast<intptr_t>(handle));
#else
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Error{path_to_text(path) + ": " + std::generic_category().message(errno)};
    return AppendFile(fd);
#endif
  }

  AppendFile(AppendFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  AppendFile& operator=(AppendFile&&) = delete;
  ~AppendFile() {
    if (handle_ == -1) return;
#ifdef _WIN32
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
#else
    ::close(static_cast<int>(handle_));
#endif
  }

  // Errors are dropped: a log has nowhere to report its own.
  void write(std::string_view bytes) {
    while (!bytes.empty()) {
#ifdef _WIN32
      DWORD wrote = 0;
      if (!WriteFile(reinterpret_cast<HANDLE>(handle_), bytes.data(), static_cast<DWORD>(bytes.size()),
                     &wrote, nullptr) ||
          wrote == 0)
        return;
#else
      const ssize_t wrote = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) return;
#endif
      bytes.remove_prefix(static_cast<size_t>(wrote));
    }
  }

 private:
  explicit AppendFile(intptr_t handle) : handle_(handle) {}
  intptr_t handle_;  // a file descriptor, or a Windows HANDLE
};

class BoundedFileSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  BoundedFileSink(AppendFile file, uint64_t limit, uint64_t written)
      : file_(std::move(file)), limit_(limit), written_(written), full_(written >= limit) {}

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    if (full_) return;
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    if (written_ + line.size() > limit_) {
      full_ = true;
      constexpr std::string_view kFull = "the log is full; later lines are not written\n";
      file_.write(kFull);
      return;
    }
    written_ += line.size();
    file_.write(std::string_view(line.data(), line.size()));
  }
  void flush_() override {}  // every line goes to the file as it comes

 private:
  AppendFile file_;
  uint64_t limit_;
  uint64_t written_;
  bool full_;
};

}  // namespace

Result<spdlog::sink_ptr> open_log_file(const std::filesystem::path& folder, uint64_t limit) {
  const std::filesystem::path path = folder / kLogFileName;
  std::error_code error;
  std::filesystem::rename(path, folder / kOldLogFileName, error);
  // Without the move (the first run, or an old log that cannot be moved) the new lines follow
  // whatever the file holds, within the same bound.
  Result<AppendFile> file = AppendFile::open(path);
  if (!file) return file.take_error();
  const uintmax_t size = std::filesystem::file_size(path, error);
  return spdlog::sink_ptr(std::make_shared<BoundedFileSink>(std::move(*file), limit, error ? 0 : size));
}

}  // namespace qlm::base

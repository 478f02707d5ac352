/*
 * Looks up, lists, removes and writes files for the updater, taking a symbolic link as an entry of
 * its own. status_no_follow is the shared link test, so a change to it shifts what path_inside
 * accepts, what the listing holds and what remove_old_files deletes. displaced_path and
 * is_displaced_name must agree on one name pattern, as the clean-up goes by the name. New content
 * passes through DurableFile in the order create, write, finish; write_file_durably runs that
 * order for content held in one piece. Windows and the other systems each have their own Impl
 * behind it.
 */
#include "update/install_files.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <windows.h>

#include <fstream>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "base/paths.hpp"
#include "release/release_path.hpp"

namespace qlm::app {
namespace fs = std::filesystem;

fs::file_status status_no_follow(const fs::path& path, std::error_code& error) {
  fs::file_status status = fs::symlink_status(path, error);
#ifdef _WIN32
  // GetFileAttributesW reads the entry itself, also a link whose target is gone.
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // symlink_status may have failed on a link whose target is gone. The attributes have settled
    // the question by now, and a failure left in place would make callers that test it skip the
    // link.
    error.clear();
    return fs::file_status(fs::file_type::symlink);
  }
#endif
  return status;
}

base::Result<fs::path> path_inside(const fs::path& root, std::string_view relative) {
  if (base::Status name = release::check_release_path(relative); !name) return name.take_error();
  fs::path full = root;
  size_t start = 0;
  while (true) {
    const size_t slash = relative.find('/', start);
    // For the last segment slash is npos; npos - start is then at least the length left, and
    // substr stops at the end of the name.
    full /= base::text_to_path(relative.substr(start, slash - start));
    // Returns before the link test, so only the folders on the way are tested: "link/a.txt" is
    // refused when link is a link, while "link" alone is accepted.
    if (slash == std::string_view::npos) return full;
    std::error_code error;
    // The error is not looked at: a folder that does not exist yet is no link, so
    // "new/deeper/a.txt" passes before its folders are made.
    if (fs::is_symlink(status_no_follow(full, error))) {
      return base::Error{fmt::format("{} is a symbolic link", base::path_to_text(full))};
    }
    start = slash + 1;
  }
}

std::string file_name_text(const fs::path& path) { return base::path_to_text(path.filename()); }

namespace {

// Appends to `out` while descending. The first call has depth 0, so folders down to depth 64 are
// listed and deeper ones are left out without an error.
void list_into(const fs::path& folder, const std::string& prefix,
               std::vector<std::pair<std::string, fs::path>>& out, int depth) {
  // Real folders only, so a loop needs hard-linked folders; the bound is a guard all the same.
  if (depth > 64) return;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) return;
    const fs::path& full = it->path();
    const fs::file_status status = status_no_follow(full, error);
    // One entry that cannot be read does not end the listing, since the next increment sets the
    // error anew.
    if (error || fs::is_symlink(status)) continue;
    std::string relative = fmt::format("{}/{}", prefix, file_name_text(full));
    if (fs::is_directory(status)) {
      list_into(full, relative, out, depth + 1);
    } else {
      // Whatever is neither a link nor a folder lands here. The path is copied, as `full` refers
      // to the iterator's current entry.
      out.emplace_back(std::move(relative), full);
    }
  }
}

}  // namespace

std::vector<std::pair<std::string, fs::path>> list_files_recursive(const fs::path& folder,
                                                                   std::string_view prefix) {
  std::vector<std::pair<std::string, fs::path>> files;
  std::error_code error;
  // A missing folder, a plain file and a link to a folder all give an empty list.
  if (!fs::is_directory(status_no_follow(folder, error))) return files;
  list_into(folder, std::string(prefix), files, 0);
  return files;
}

fs::path displaced_path(const fs::path& target, uint64_t unix_ms) {
  fs::path displaced = target;
  // += lengthens the last name where /= would start a new segment, so the result stays in the
  // target's folder.
  displaced += fmt::format(".old-{}", unix_ms);
  return displaced;
}

bool is_displaced_name(std::string_view file_name) {
  static constexpr std::string_view kMarker = ".old-";
  // The last marker counts: "a.old-x.old-5" is a displaced name, "a.old-5.old-x" is not. A marker
  // at position 0 has no name before it, so ".old-12" is refused.
  const size_t marker = file_name.rfind(kMarker);
  if (marker == std::string_view::npos || marker == 0) return false;
  const std::string_view digits = file_name.substr(marker + kMarker.size());
  if (digits.empty()) return false;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

void remove_old_files(const fs::path& install_dir) {
  std::error_code error;
  fs::directory_iterator it(install_dir, error);
  if (error) return;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) return;
    if (!is_displaced_name(file_name_text(it->path()))) continue;
    const fs::file_status status = status_no_follow(it->path(), error);
    // A folder called "folder.old-3" is kept. A link to a folder is no directory here and goes.
    if (error || fs::is_directory(status)) continue;
    fs::remove(it->path(), error);  // removes a link itself, never what it points at
  }
}

base::Status write_file_durably(const fs::path& path, std::string_view content) {
  // Whichever step fails first gives the result. After a failed write the partial file stays at
  // `path`; only its handle is released on return.
  base::Result<DurableFile> file = DurableFile::create(path);
  if (!file) return file.take_error();
  if (base::Status written = file->write(content); !written) return written;
  return file->finish();
}

#ifdef _WIN32
struct DurableFile::Impl {
  fs::path path;
  std::ofstream out;
};

base::Result<DurableFile> DurableFile::create(const fs::path& path) {
  std::error_code ignored;
  // Opening the name of a link would write into its target, so the link has to go first.
  if (fs::is_symlink(status_no_follow(path, ignored))) fs::remove(path, ignored);  // the link only
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  impl->out.open(path, std::ios::binary | std::ios::trunc);
  if (!impl->out)
    return base::Error{
        fmt::format("{}: {}", base::path_to_text(path), std::generic_category().message(errno))};
  DurableFile file;
  file.impl_ = std::move(impl);
  return file;
}

base::Status DurableFile::write(std::string_view piece) {
  impl_->out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  if (!impl_->out)
    return base::Error{
        fmt::format("{}: {}", base::path_to_text(impl_->path), std::generic_category().message(errno))};
  return {};
}

base::Status DurableFile::finish() {
  impl_->out.flush();
  const bool good = static_cast<bool>(impl_->out);
  impl_->out.close();
  if (!good)
    return base::Error{
        fmt::format("{}: {}", base::path_to_text(impl_->path), std::generic_category().message(errno))};
  return {};
}

#else
struct DurableFile::Impl {
  fs::path path;
  int fd = -1;
  // Closes a file let go of before finish; finish sets fd to -1 to keep this from closing it
  // again.
  ~Impl() {
    if (fd >= 0) ::close(fd);
  }
  // The errno value comes in as an argument, so it is read before the formatting here can change
  // it.
  base::Error failure(int code) const {
    return base::Error{
        fmt::format("{}: {}", base::path_to_text(path), std::generic_category().message(code))};
  }
};

base::Result<DurableFile> DurableFile::create(const fs::path& path) {
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  // Whatever sits at the name (an older copy, or a link planted there) goes, the link itself and
  // never what it points at; the file is then made new, and O_EXCL never follows a link.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT && errno != EISDIR) return impl->failure(errno);
  // unlink leaves a folder where it is, with EISDIR let through above; O_EXCL then fails on the
  // existing name and reports it.
  impl->fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (impl->fd < 0) return impl->failure(errno);
  DurableFile file;
  file.impl_ = std::move(impl);
  return file;
}

base::Status DurableFile::write(std::string_view piece) {
  size_t written = 0;
  while (written < piece.size()) {
    // One call may take fewer bytes than asked: if 60 of 100 are written, the next call starts at
    // offset 60.
    const ssize_t n = ::write(impl_->fd, piece.data() + written, piece.size() - written);
    if (n < 0) {
      // Interrupted before a byte was written, so the same range is tried again.
      if (errno == EINTR) continue;
      return impl_->failure(errno);
    }
    written += static_cast<size_t>(n);
  }
  return {};
}

base::Status DurableFile::finish() {
  if (::fsync(impl_->fd) != 0) return impl_->failure(errno);
  // fd is given up before close, even if close fails: the number may soon belong to another file,
  // which the destructor must not close.
  const int fd = std::exchange(impl_->fd, -1);
  if (::close(fd) != 0) return impl_->failure(errno);
  return {};
}

#endif

// Defaulted here because unique_ptr needs the complete Impl to destroy it. A moved-from object
// holds no Impl, so write and finish must not be called on it.
DurableFile::DurableFile(DurableFile&&) noexcept = default;
DurableFile& DurableFile::operator=(DurableFile&&) noexcept = default;
DurableFile::~DurableFile() = default;

}  // namespace qlm::app

/*
 * Starts children with posix_spawn and talks to them over two pipes whose parent ends can be
 * interrupted from another thread. ChildProcess::start makes the pipes, spawns the child, closes
 * the child's ends and wraps the remaining ones as PipeEnd objects for the caller to take. Each
 * PipeEnd polls its data descriptor together with a private stop pipe before it reads or writes,
 * so stop can wake it. The child's end is collected by exit_text, which remembers the answer
 * because the system gives it only once.
 */
#include "base/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace qlm::base {

// Owns three descriptors, with -1 for one that is not open. The data descriptor is non-blocking,
// so waiting happens in poll alone, where the stop pipe is watched too.
struct PipeEnd::Impl {
  int fd = -1;
  // A byte written here wakes a blocked read or write.
  int stop_read = -1;
  int stop_write = -1;
  std::atomic<bool> stopped{false};

  ~Impl() {
    for (const int d : {fd, stop_read, stop_write}) {
      if (d >= 0) ::close(d);
    }
  }

  // Waits until `fd` is ready for `events`; false on a stop or an error.
  bool wait_for(short events) {
    for (;;) {
      if (stopped.load()) return false;
      pollfd fds[2] = {{fd, events, 0}, {stop_read, POLLIN, 0}};
      const int ready = ::poll(fds, 2, -1);
      if (ready < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      // The stop pipe is checked first, so a stop wins even when data is ready. Its byte is never
      // read out, which keeps later waits failing as well.
      if (fds[1].revents != 0) return false;
      // Hang-up and error events count as ready too; the read or write that follows then reports
      // the end or the error.
      if (fds[0].revents != 0) return true;
    }
  }
};

namespace {

void close_quietly(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Keeps a new descriptor clear of 0, 1 and 2, which the child's standard streams take.
int above_standard_streams(int fd) {
  // If the parent runs with standard input closed, a new pipe can land on 0. dup2 onto the same
  // number would change nothing and leave close-on-exec set, so the child would lose the stream.
  if (fd > 2) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

// A pipe whose ends close on exec. False with errno set on failure.
bool make_pipe(int& read_end, int& write_end) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  read_end = above_standard_streams(fds[0]);
  write_end = above_standard_streams(fds[1]);
  if (read_end < 0 || write_end < 0) {
    // Closing may overwrite errno, which the caller turns into the error text.
    const int saved = errno;
    close_quietly(read_end);
    close_quietly(write_end);
    errno = saved;
    return false;
  }
  return true;
}

void set_non_blocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

std::optional<PipeEnd> make_pipe_end(int fd) {
  auto impl = std::make_unique<PipeEnd::Impl>();
  impl->fd = fd;
  if (!make_pipe(impl->stop_read, impl->stop_write)) return std::nullopt;  // fd closes with impl
  // A blocking write larger than the room in the pipe would hang inside write, where stop cannot
  // reach it. The child's end is a separate open file, so its mode is unaffected.
  set_non_blocking(fd);
  // Repeated stops could fill this pipe, and stop itself must not block.
  set_non_blocking(impl->stop_write);
  return PipeEnd(std::move(impl));
}

// Blocks SIGPIPE on this thread for its life, and swallows one that a failed write raised, so a
// reader that is gone gives EPIPE without touching the process's signal handling.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~SigpipeBlock() {
    // The pending signal is taken before the old mask returns, since unblocking first would
    // deliver it. If the caller already had SIGPIPE blocked, it is left pending.
    if (raised_ && !sigismember(&old_, SIGPIPE)) {
      const timespec zero{0, 0};
      while (sigtimedwait(&pipe_, nullptr, &zero) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  void raised() { raised_ = true; }

 private:
  sigset_t pipe_;
  sigset_t old_;
  bool raised_ = false;
};

}  // namespace

PipeEnd::PipeEnd(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PipeEnd::PipeEnd(PipeEnd&&) noexcept = default;
PipeEnd& PipeEnd::operator=(PipeEnd&&) noexcept = default;
PipeEnd::~PipeEnd() = default;

int64_t PipeEnd::read(char* buffer, size_t size) {
  if (!impl_ || impl_->fd < 0) return -1;
  for (;;) {
    if (!impl_->wait_for(POLLIN)) return -1;
    const ssize_t got = ::read(impl_->fd, buffer, size);
    if (got >= 0) return got;
    // An interrupted call, or readiness that has gone by the time of the read, leads back to the
    // wait.
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
  }
}

bool PipeEnd::write_all(std::string_view bytes) {
  if (!impl_ || impl_->fd < 0) return false;
  SigpipeBlock block;
  while (!bytes.empty()) {
    if (!impl_->wait_for(POLLOUT)) return false;
    const ssize_t put = ::write(impl_->fd, bytes.data(), bytes.size());
    if (put > 0) {
      // A pipe may take only part of the data: if 4 of 10 bytes go in, the next round waits and
      // offers the other 6.
      bytes.remove_prefix(static_cast<size_t>(put));
    } else if (put == 0) {
      return false;
    } else if (errno == EPIPE) {
      block.raised();
      return false;
    } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      return false;
    }
  }
  return true;
}

void PipeEnd::close() {
  // Sets the descriptor to -1, so later reads and writes fail at their first check. The stop pipe
  // stays open until the object is destroyed.
  if (impl_) close_quietly(impl_->fd);
}

void PipeEnd::stop() {
  if (!impl_) return;
  // The flag catches a call that has not reached poll yet, and the byte wakes one already inside.
  // The write's result can be ignored, because a full stop pipe is readable anyway.
  impl_->stopped.store(true);
  const char wake = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(impl_->stop_write, &wake, 1);
}

struct ChildProcess::Impl {
  pid_t pid = -1;
  std::optional<PipeEnd> in;
  std::optional<PipeEnd> out;
  // Set once waitpid has collected the child; a second waitpid for the same child would fail.
  std::optional<std::string> ended;
};

Result<ChildProcess> ChildProcess::start(const std::filesystem::path& program,
                                         const std::vector<std::string>& args) {
  int child_in = -1, parent_in = -1, parent_out = -1, child_out = -1;
  if (!make_pipe(child_in, parent_in)) return Error{std::strerror(errno)};
  if (!make_pipe(parent_out, child_out)) {
    const int saved = errno;
    close_quietly(child_in);
    close_quietly(parent_in);
    return Error{std::strerror(saved)};
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the copies; everything else of the parent closes at exec.
  posix_spawn_file_actions_adddup2(&actions, child_in, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, child_out, STDOUT_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, pipe_signal;
  sigemptyset(&none);
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  // The child would otherwise inherit this thread's blocked signals, and an ignored SIGPIPE would
  // stay ignored across exec. Both are reset so that it starts with the usual behaviour.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &pipe_signal);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  const std::string path = program.string();
  std::vector<char*> argv;
  // The pointers borrow from path and args, which outlive the spawn call. The list must end with a
  // null pointer.
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its copies of the child's ends. An open child_out here would keep reads
  // from ever seeing the end of the output, and an open child_in would hide that the child has
  // stopped reading.
  close_quietly(child_in);
  close_quietly(child_out);
  if (spawned != 0) {
    close_quietly(parent_in);
    close_quietly(parent_out);
    // posix_spawn returns the error number itself instead of setting errno.
    return Error{std::strerror(spawned)};
  }

  auto impl = std::make_unique<Impl>();
  impl->pid = pid;
  impl->in = make_pipe_end(parent_in);
  impl->out = make_pipe_end(parent_out);
  return ChildProcess(std::move(impl));
}

ChildProcess::ChildProcess(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;
ChildProcess::~ChildProcess() = default;

uint64_t ChildProcess::id() const { return impl_ ? static_cast<uint64_t>(impl_->pid) : 0; }

std::optional<PipeEnd> ChildProcess::take_stdin() {
  // Exchange leaves the slot empty, whereas moving the optional out would leave it holding a
  // moved-from pipe, and a second call would hand that out.
  return impl_ ? std::exchange(impl_->in, std::nullopt) : std::nullopt;
}

std::optional<PipeEnd> ChildProcess::take_stdout() {
  return impl_ ? std::exchange(impl_->out, std::nullopt) : std::nullopt;
}

std::optional<std::string> ChildProcess::exit_text() {
  if (!impl_) return std::nullopt;
  if (impl_->ended) return impl_->ended;
  int status = 0;
  // With WNOHANG the result is 0 while the child runs and -1 on an error; both give no text.
  if (::waitpid(impl_->pid, &status, WNOHANG) != impl_->pid) return std::nullopt;
  if (WIFEXITED(status))
    impl_->ended = exit_code_text(static_cast<uint32_t>(WEXITSTATUS(status)));
  else if (WIFSIGNALED(status))
    impl_->ended = signal_exit_text(WTERMSIG(status));
  return impl_->ended;
}

void ChildProcess::terminate() {
  // Once the child has been collected its process id may be given to another process, so no signal
  // is sent after that.
  if (impl_ && !impl_->ended) ::kill(impl_->pid, SIGKILL);
}

void ChildProcess::allow_foreground() {}

}  // namespace qlm::base

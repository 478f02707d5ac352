#pragma once
// Child processes: started from a program path with an argument vector (never through a shell),
// with new pipes for their standard input and output; their standard error, environment and
// working folder are the parent's own. No other descriptor or handle of the parent reaches them.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace qlm::base {

// The parent's end of one pipe to a child. Reads and writes block; `stop` (from any thread) wakes
// a blocked call, which then fails, as does every later one. Writing to a pipe whose reader is
// gone fails instead of raising a signal.
class PipeEnd {
 public:
  struct Impl;
  explicit PipeEnd(std::unique_ptr<Impl> impl);
  PipeEnd(PipeEnd&&) noexcept;
  PipeEnd& operator=(PipeEnd&&) noexcept;
  ~PipeEnd();

  // Up to `size` bytes: the count read, 0 at the end of the stream, -1 on an error or a stop.
  int64_t read(char* buffer, size_t size);
  // Every byte of `bytes`, or false on an error, a closed reader or a stop.
  bool write_all(std::string_view bytes);
  // Closes the pipe itself (the other side sees the end of the stream); `stop` stays usable.
  void close();
  void stop();

 private:
  std::unique_ptr<Impl> impl_;
};

class ChildProcess {
 public:
  struct Impl;
  // On failure the error is the system's text alone.
  static Result<ChildProcess> start(const std::filesystem::path& program,
                                    const std::vector<std::string>& args);

  explicit ChildProcess(std::unique_ptr<Impl> impl);
  ChildProcess(ChildProcess&&) noexcept;
  ChildProcess& operator=(ChildProcess&&) noexcept;
  // Closes the parent's handles; the child is neither waited for nor stopped.
  ~ChildProcess();

  uint64_t id() const;
  // The pipes, each taken once.
  std::optional<PipeEnd> take_stdin();
  std::optional<PipeEnd> take_stdout();
  // Without waiting: how the child ended ("exit code: 0", "exit code: signal 9"), or none while it
  // runs or when the system cannot tell.
  std::optional<std::string> exit_text();
  // Ends the child at once; errors are ignored.
  void terminate();
  // Lets the child bring its window in front of the parent's (Windows); the result is not looked at.
  void allow_foreground();

 private:
  std::unique_ptr<Impl> impl_;
};

// "exit code: " and the code in decimal, or "0x" and lower-case hexadecimal when its top bit is set.
std::string exit_code_text(uint32_t code);
// "exit code: signal N"
std::string signal_exit_text(int signal);

// The command line that hands `args` to a Windows program's argument parser unchanged, the
// program's path first (quoted: a path cannot hold a quotation mark).
std::string windows_command_line(std::string_view program, const std::vector<std::string>& args);

}  // namespace qlm::base

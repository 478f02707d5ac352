#pragma once
// Starting the newly installed version and watching it take over: the process with its two pipes,
// the writer thread that hands it the record, the reader thread that forwards its output lines,
// and the per-frame look at the outcome, which never waits.

#include "base/process.hpp"
#include "base/result.hpp"
#include "base/thread.hpp"
#include "update/update_state.hpp"

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qlm::app {

using HandOverClock = std::chrono::steady_clock;

// How long the new version has to confirm; exactly this long still waits.
inline constexpr std::chrono::seconds kHandOverLimit{12};

// An unbounded channel of text lines from one sending thread to the main thread.
class LineChannel {
 public:
  // False once the receiving end is gone; the line is then dropped.
  bool send(std::string line);
  // The next waiting line, without waiting.
  std::optional<std::string> try_receive();
  void close_receiver();
  // The sender marks the end of its lines; every line sent before it is then waiting.
  void close_sender();
  bool sender_closed() const;

 private:
  mutable std::mutex mutex_;
  std::deque<std::string> lines_;
  bool receiver_gone_ = false;
  bool sender_gone_ = false;
};

// The writer thread's body: every byte of the line, then the pipe is closed so the new version
// reads the end of input after it. A failed write ends the attempt without a log line.
void write_resume_to_child(std::string line, base::PipeEnd& pipe);
// The reader thread's body: the child's output cut into lines (the line feed and one carriage
// return before it removed; a last piece without a line feed is a line), until the end of the
// stream, an error, a line that is not UTF-8, or a receiving end that is gone.
void forward_child_lines(base::PipeEnd& pipe, LineChannel& lines);

// A started new version. Dropping it closes the channel, wakes and joins both pipe threads and
// lets the child go (it is neither waited for nor stopped), and gives back the install claim.
struct HandOverRunning {
  base::ChildProcess child;
  std::shared_ptr<LineChannel> lines = std::make_shared<LineChannel>();
  HandOverClock::time_point started;
  InstallClaim claim;
  std::shared_ptr<base::PipeEnd> to_child;
  std::shared_ptr<base::PipeEnd> from_child;
  base::Thread writer;
  base::Thread reader;

  HandOverRunning(base::ChildProcess child, InstallClaim claim);
  HandOverRunning(const HandOverRunning&) = delete;
  HandOverRunning& operator=(const HandOverRunning&) = delete;
  ~HandOverRunning();
};

// The field `hand_over` of the application: idle while `running` is empty.
struct HandOver {
  std::unique_ptr<HandOverRunning> running;
  bool idle() const { return !running; }
};

// Starts `exe` with `args` (after the program name) and new pipes, lets it come to the front,
// hands `line` to the writer thread and the child's output to the reader thread, and logs
// "updates: started the new version (pid {})". The error is the message of the failure: the
// executable path and the system's text, "no pipe to the new version" or "no pipe from the new
// version". A child started before a failure is let go.
base::Result<std::unique_ptr<HandOverRunning>> start_new_version(const std::filesystem::path& exe,
                                                                 const std::vector<std::string>& args,
                                                                 std::string line, InstallClaim claim);

struct HandOverOutcome {
  enum class Kind : uint8_t { waiting, took_over, failed };
  Kind kind = Kind::waiting;
  std::string message;  // the failure's text
};

// One frame's look at a running hand-over: the waiting lines first ("shown", trimmed, confirms),
// then whether the child has ended ("the new version stopped ({})" with its exit text, once its
// last output has been read), then the time limit (past it the child is terminated: "the new
// version took too long to start").
HandOverOutcome watch_new_version(HandOverRunning& running, HandOverClock::time_point now,
                                  HandOverClock::duration limit = kHandOverLimit);

}  // namespace qlm::app

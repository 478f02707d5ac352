/*
 * Starts a child process, writes one line to its input on one thread and cuts its output into
 * lines on another. Those lines cross to the polling thread through a mutex-guarded queue, where
 * watch_new_version() looks for the confirming one without blocking. HandOverRunning owns the
 * child, the claim and both threads, and its destructor must unblock the threads before joining
 * them.
 */
#include "update/hand_over.hpp"

#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"

#include <fmt/format.h>

namespace qlm::app {
namespace {

spdlog::logger& update_log() { return base::log("quillmoor::update"); }

}  // namespace

bool LineChannel::send(std::string line) {
  std::lock_guard lock(mutex_);
  // Tested under the same lock as the push, so no line can enter the queue after close_receiver()
  // has emptied it.
  if (receiver_gone_) return false;
  lines_.push_back(std::move(line));
  return true;
}

std::optional<std::string> LineChannel::try_receive() {
  std::lock_guard lock(mutex_);
  if (lines_.empty()) return std::nullopt;
  std::string line = std::move(lines_.front());
  lines_.pop_front();
  return line;
}

void LineChannel::close_receiver() {
  std::lock_guard lock(mutex_);
  receiver_gone_ = true;
  lines_.clear();
}

void LineChannel::close_sender() {
  std::lock_guard lock(mutex_);
  // Queued lines stay: try_receive() still hands them out after this flag is set.
  sender_gone_ = true;
}

bool LineChannel::sender_closed() const {
  std::lock_guard lock(mutex_);
  return sender_gone_;
}

void write_resume_to_child(std::string line, base::PipeEnd& pipe) {
  (void)pipe.write_all(line);
  // Closed after a failed write as well, so the child is not left waiting for more input.
  pipe.close();
}

void forward_child_lines(base::PipeEnd& pipe, LineChannel& lines) {
  char buffer[8192];
  // Holds the unfinished line between reads: "sho" followed by "wn\r\nab" forwards "shown" and
  // keeps "ab".
  std::string pending;
  const auto forward = [&](std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // False means stop reading: an invalid line is never queued, and a valid one is refused once
    // the receiver has gone.
    return base::is_valid_utf8(line) && lines.send(std::move(line));
  };
  for (;;) {
    const int64_t got = pipe.read(buffer, sizeof buffer);
    // After a read error the unfinished piece is dropped, unlike at the end of the stream below.
    if (got < 0) break;
    if (got == 0) {
      if (!pending.empty()) forward(std::move(pending));
      break;
    }
    pending.append(buffer, static_cast<size_t>(got));
    size_t start = 0;
    bool go_on = true;
    for (size_t end; go_on && (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      go_on = forward(pending.substr(start, end - start));
    }
    if (!go_on) break;
    pending.erase(0, start);
  }
  pipe.close();
  // Comes last on every way out of the loop, so a watcher that sees the sender closed knows no
  // further line can arrive.
  lines.close_sender();
}

HandOverRunning::HandOverRunning(base::ChildProcess child_process, InstallClaim install_claim)
    : child(std::move(child_process)), claim(std::move(install_claim)) {}

HandOverRunning::~HandOverRunning() {
  // The order matters: with the receiver closed, the reader's next send fails, and stopping the
  // pipes wakes a blocked read or write. Joining first could wait on the child without end. A pipe
  // is null when the start failed before it was taken.
  lines->close_receiver();
  if (to_child) to_child->stop();
  if (from_child) from_child->stop();
  writer.join();
  reader.join();
}

base::Result<std::unique_ptr<HandOverRunning>> start_new_version(const std::filesystem::path& exe,
                                                                 const std::vector<std::string>& args,
                                                                 std::string line, InstallClaim claim) {
  base::Result<base::ChildProcess> child = base::ChildProcess::start(exe, args);
  if (!child) return base::Error{fmt::format("{}: {}", base::path_to_text(exe), child.error().text)};
  // Built before the pipes and threads, so each early return below cleans up through the
  // destructor whatever has been set by then.
  auto running = std::make_unique<HandOverRunning>(std::move(*child), std::move(claim));
  running->child.allow_foreground();

  std::optional<base::PipeEnd> to_child = running->child.take_stdin();
  if (!to_child) return base::Error{"no pipe to the new version"};
  // Shared between the thread and this object, so the destructor can stop a pipe the thread is
  // still using.
  running->to_child = std::make_shared<base::PipeEnd>(std::move(*to_child));
  base::Result<base::Thread> writer =
      base::Thread::start("resume writer", [pipe = running->to_child, line = std::move(line)]() mutable {
        write_resume_to_child(std::move(line), *pipe);
      });
  if (!writer) return base::Error{fmt::format("the writer thread could not start: {}", writer.error().text)};
  running->writer = std::move(writer).value();

  std::optional<base::PipeEnd> from_child = running->child.take_stdout();
  if (!from_child) return base::Error{"no pipe from the new version"};
  running->from_child = std::make_shared<base::PipeEnd>(std::move(*from_child));
  base::Result<base::Thread> reader = base::Thread::start(
      "new version out",
      [pipe = running->from_child, lines = running->lines] { forward_child_lines(*pipe, *lines); });
  if (!reader) return base::Error{fmt::format("the reader thread could not start: {}", reader.error().text)};
  running->reader = std::move(reader).value();

  update_log().info("updates: started the new version (pid {})", running->child.id());
  // The time limit counts from here, after both threads have started.
  running->started = HandOverClock::now();
  return running;
}

HandOverOutcome watch_new_version(HandOverRunning& running, HandOverClock::time_point now,
                                  HandOverClock::duration limit) {
  // A child that printed "shown" and ended at once has confirmed: its end counts only once the
  // reader has passed on everything it printed.
  const bool all_output_read = running.lines->sender_closed();
  // The closed flag is read before this loop drains the queue. Read afterwards, it could miss a
  // "shown" queued just after the last empty look, and the child's end would count as a failure.
  // Other lines are discarded, and the comparison is case-sensitive.
  while (std::optional<std::string> line = running.lines->try_receive()) {
    if (base::trim_white_space(*line) == "shown") return {HandOverOutcome::Kind::took_over, {}};
  }
  const bool too_late = now - running.started > limit;
  // The time limit also settles the case where the child has ended but its output never closes:
  // ended at 3 s, it is reported as stopped only once 12 s have passed, and with its exit text
  // instead of the timeout message.
  if (std::optional<std::string> ended = running.child.exit_text(); ended && (all_output_read || too_late)) {
    return {HandOverOutcome::Kind::failed, fmt::format("the new version stopped ({})", *ended)};
  }
  if (too_late) {
    running.child.terminate();
    return {HandOverOutcome::Kind::failed, "the new version took too long to start"};
  }
  return {};
}

}  // namespace qlm::app

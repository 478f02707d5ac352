#pragma once
// The program's threads: each has an owner that joins it (a Thread joins in its destructor, so
// none is ever left running on its own), a reserved stack of 2 MiB unless QLM_MIN_STACK (read
// once per process, a decimal byte count) asks for another size, and an optional name. A
// StopSignal tells a thread to end and interrupts what it is waiting for.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "base/result.hpp"

namespace qlm::base {

class Thread {
 public:
  Thread();
  Thread(Thread&& other) noexcept;
  // Joins the thread held before.
  Thread& operator=(Thread&& other) noexcept;
  ~Thread();

  // Starts `body` on a new thread; `name` may be empty (no name is set). The error text when the
  // system cannot create it.
  static Result<Thread> start(std::string_view name, std::function<void()> body);
  // The same, but a thread that cannot be created writes `failure_message` to standard error and
  // stops the program.
  static Thread start_or_abort(std::string_view name, std::function<void()> body,
                               const char* failure_message);

  bool joinable() const { return running_ != nullptr; }
  // Waits for the thread to end; nothing when none is held.
  void join();

  struct Running;

 private:
  explicit Thread(std::unique_ptr<Running> running);
  std::unique_ptr<Running> running_;
};

// The stack size every such thread reserves.
std::size_t thread_stack_size();

// How many threads have been started and not joined yet; at the end of the program, none.
std::size_t unjoined_thread_count();

// A request to stop, shared by a thread and its owner. A blocking call that cannot watch the flag
// itself hands in a waker for the time it waits, which request() calls.
class StopSignal {
 public:
  void request();
  bool requested() const;
  // Sleeps for `pause` or until a stop is requested; true when stopped.
  bool wait_for(std::chrono::milliseconds pause) const;
  // Installs the waker of the wait about to begin; false (nothing installed) when already stopped.
  bool set_waker(std::function<void()> wake);
  // Removes the waker; once this returns, request() no longer calls it.
  void clear_waker();

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::function<void()> wake_;
  bool requested_ = false;
};

}  // namespace qlm::base

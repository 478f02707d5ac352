#pragma once
// One HTTP request's thread and the meeting point with its caller: empty while the request runs,
// filled once with the outcome, emptied by take(). The slot owns the thread: when the caller lets
// go of the last handle, the request is told to stop and the slot waits for its thread, which a
// stopped transfer leaves within moments.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "base/thread.hpp"

namespace qlm::net {

template <class T>
class BasicReplySlot {
 public:
  using Outcome = base::Result<T>;
  // The request: runs on the slot's thread and ends early once `stop` is requested.
  using Request = std::function<Outcome(base::StopSignal& stop)>;

  BasicReplySlot() : shared_(std::make_shared<Shared>()) {}
  BasicReplySlot(const BasicReplySlot&) = delete;
  BasicReplySlot& operator=(const BasicReplySlot&) = delete;
  ~BasicReplySlot() {
    shared_->stop.request();
    thread_.join();
  }

  // Starts the request on a thread of the slot's own; once per slot. Stops the program when no
  // thread can be created.
  void start(Request request) {
    thread_ = base::Thread::start_or_abort(
        "http-request",
        [shared = shared_, request = std::move(request)]() mutable {
          Outcome outcome = request(shared->stop);
          request = nullptr;  // the URL, the body and the agent go before the caller can see the outcome
          shared->fill(std::move(outcome));
        },
        "spawn request thread");
  }

  // Stores an outcome known without a request of its own (a request refused before it starts,
  // or a test's scripted reply).
  void fill(Outcome outcome) { shared_->fill(std::move(outcome)); }

  // The outcome once the request has finished, leaving the slot empty; nothing while it runs
  // and after the outcome was taken. Waits only for the slot's mutex, never for the request.
  std::optional<Outcome> take() {
    std::lock_guard lock(shared_->mutex);
    std::optional<Outcome> out = std::move(shared_->outcome);
    shared_->outcome.reset();
    return out;
  }

 private:
  struct Shared {
    std::mutex mutex;
    std::optional<Outcome> outcome;
    base::StopSignal stop;

    void fill(Outcome value) {
      std::lock_guard lock(mutex);
      outcome = std::move(value);
    }
  };

  std::shared_ptr<Shared> shared_;
  base::Thread thread_;
};

using Bytes = std::vector<std::uint8_t>;
// A form POST's slot: the reply text (or an error text).
using ReplySlot = BasicReplySlot<std::string>;
// A GET's slot: the reply bytes (or an error text).
using BytesReplySlot = BasicReplySlot<Bytes>;

}  // namespace qlm::net

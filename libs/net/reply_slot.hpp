#pragma once
// The meeting point of one HTTP request's worker thread and its caller: empty while the request
// runs, filled once with the outcome, emptied by take(). Shared by reference count, so a caller
// that lets go early simply leaves the outcome to be released by the thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace qlm::net {

template <class T>
class BasicReplySlot {
 public:
  using Outcome = base::Result<T>;

  // The outcome once the request has finished, leaving the slot empty; nothing while it runs
  // and after the outcome was taken. Waits only for the slot's mutex, never for the request.
  std::optional<Outcome> take() {
    std::lock_guard lock(mutex_);
    std::optional<Outcome> out = std::move(outcome_);
    outcome_.reset();
    return out;
  }

  // Stores the outcome; called once by the request thread.
  void fill(Outcome outcome) {
    std::lock_guard lock(mutex_);
    outcome_ = std::move(outcome);
  }

 private:
  std::mutex mutex_;
  std::optional<Outcome> outcome_;
};

using Bytes = std::vector<std::uint8_t>;
// A form POST's slot: the reply text (or an error text).
using ReplySlot = BasicReplySlot<std::string>;
// A GET's slot: the reply bytes (or an error text).
using BytesReplySlot = BasicReplySlot<Bytes>;

}  // namespace qlm::net

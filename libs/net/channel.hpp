#pragma once
// An unbounded first-in-first-out channel between threads. Any number of senders and receivers
// share one queue: a send never waits and fails only once every receiver is gone; a receive can
// wait, wait until a deadline, or not wait, and reports "disconnected" (an empty optional with
// disconnected() true) once every sender is gone and the queue is empty.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace qlm::net {

namespace detail {

template <class T>
struct ChannelState {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<T> queue;
  int senders = 1;
  int receivers = 1;
  int waiting = 0;  // receivers blocked in a wait; a send notifies only when there are some
};

}  // namespace detail

template <class T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
  Sender(const Sender& other) : state_(other.state_), counted_(other.counted_) { adjust(+1); }
  Sender(Sender&& other) noexcept : state_(std::move(other.state_)), counted_(other.counted_) {}
  Sender& operator=(Sender other) noexcept {
    reset();
    state_ = std::move(other.state_);
    counted_ = other.counted_;
    return *this;
  }
  ~Sender() { reset(); }

  // A sender into the same queue that does not keep it connected: the receivers still learn
  // that the queue is disconnected once every counted sender is gone.
  static Sender uncounted(const Sender& other) {
    Sender sender;
    sender.state_ = other.state_;
    sender.counted_ = false;
    return sender;
  }

  // Queues the value; false (and the value dropped) when no receiver is left.
  bool send(T value) {
    if (!state_) return false;
    std::unique_lock lock(state_->mutex);
    if (state_->receivers == 0) return false;
    state_->queue.push_back(std::move(value));
    const bool wake = state_->waiting > 0;
    lock.unlock();
    if (wake) state_->arrived.notify_one();
    return true;
  }

  // Queues every value in order under one lock and empties `values`.
  bool send_all(std::vector<T>& values) {
    if (!state_) return false;
    if (values.empty()) return true;
    std::unique_lock lock(state_->mutex);
    const bool open = state_->receivers > 0;
    if (open) {
      for (T& value : values) state_->queue.push_back(std::move(value));
    }
    const bool wake = open && state_->waiting > 0;
    lock.unlock();
    values.clear();
    if (wake) state_->arrived.notify_all();
    return open;
  }

  // Lets go of this end now, as its destruction would.
  void reset() {
    if (!state_) return;
    adjust(-1);
    state_.reset();
  }

 private:
  void adjust(int delta) {
    if (!state_ || !counted_) return;
    std::unique_lock lock(state_->mutex);
    state_->senders += delta;
    const bool last = state_->senders == 0;
    lock.unlock();
    if (last) state_->arrived.notify_all();  // waiting receivers learn of the disconnection
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
  bool counted_ = true;
};

template <class T>
class Receiver {
 public:
  using Clock = std::chrono::steady_clock;

  Receiver() = default;
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
  Receiver(const Receiver& other) : state_(other.state_) { adjust(+1); }
  Receiver(Receiver&& other) noexcept = default;
  Receiver& operator=(Receiver other) noexcept {
    reset();
    state_ = std::move(other.state_);
    return *this;
  }
  ~Receiver() { reset(); }

  // The next value without waiting; nothing when the queue is empty.
  std::optional<T> try_recv() {
    if (!state_) return std::nullopt;
    std::lock_guard lock(state_->mutex);
    return take();
  }

  // Waits for the next value; nothing once disconnected.
  std::optional<T> recv() { return recv_until(Clock::time_point::max()); }

  std::optional<T> recv_for(Clock::duration timeout) { return recv_until(Clock::now() + timeout); }

  // Waits until the deadline at most; nothing on time-out or once disconnected.
  std::optional<T> recv_until(Clock::time_point deadline) {
    if (!state_) return std::nullopt;
    std::unique_lock lock(state_->mutex);
    ++state_->waiting;
    const auto ready = [&] { return !state_->queue.empty() || state_->senders == 0; };
    if (deadline == Clock::time_point::max()) state_->arrived.wait(lock, ready);
    else state_->arrived.wait_until(lock, deadline, ready);
    --state_->waiting;
    return take();
  }

  // True once every sender is gone and nothing is left to receive.
  bool disconnected() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return state_->senders == 0 && state_->queue.empty();
  }

  void reset() {
    if (!state_) return;
    adjust(-1);
    state_.reset();
  }

 private:
  std::optional<T> take() {
    if (state_->queue.empty()) return std::nullopt;
    std::optional<T> value(std::move(state_->queue.front()));
    state_->queue.pop_front();
    return value;
  }

  void adjust(int delta) {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->receivers += delta;
    if (state_->receivers == 0) state_->queue.clear();  // nobody can take them any more
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

// A new channel with one sender and one receiver; copy either end for more.
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto state = std::make_shared<detail::ChannelState<T>>();
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace qlm::net

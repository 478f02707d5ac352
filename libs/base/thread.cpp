/*
 * Starts, names and joins operating-system threads over Win32 or pthreads, and passes stop
 * requests between threads. start() puts the name and body in a heap block that run_thread takes
 * over on the new thread, while the owner keeps just the handle for join(). A counter goes up
 * after a successful creation and down after the join. StopSignal keeps its flag and waker under
 * one mutex, so a request cannot slip between checking the flag and installing a waker.
 */
#include "base/thread.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace qlm::base {
namespace {

constexpr std::size_t default_stack_size = 2 * 1024 * 1024;

std::atomic<std::size_t> unjoined{0};

struct ThreadStart {
  std::string name;
  std::function<void()> body;
};

#ifdef _WIN32
// SetThreadDescription is in kernel32 from Windows 10 version 1607 on, and missing from some
// SDK headers: it is looked up at run time, and a system without it leaves threads unnamed.
void name_this_thread(const std::wstring& name) {
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  const FARPROC found = kernel ? GetProcAddress(kernel, "SetThreadDescription") : nullptr;
  if (found) reinterpret_cast<SetDescription>(reinterpret_cast<void (*)()>(found))(GetCurrentThread(), name.c_str());
}

DWORD WINAPI run_thread(void* raw) {
  // Owning the block here destroys the body and its captures on this thread, before a join can
  // return.
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(raw));
  if (!start->name.empty()) name_this_thread(std::wstring(start->name.begin(), start->name.end()));
  start->body();
  return 0;
}
#else
void* run_thread(void* raw) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(raw));
  // Linux allows 16 bytes with the terminating null; a longer name would be refused as a whole, so
  // it is cut to 15.
  if (!start->name.empty()) pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
  start->body();
  return nullptr;
}
#endif

}  // namespace

struct Thread::Running {
#ifdef _WIN32
  HANDLE handle = nullptr;
#else
  pthread_t handle{};
#endif
};

Thread::Thread(std::unique_ptr<Running> running) : running_(std::move(running)) {}
Thread::Thread() = default;
Thread::Thread(Thread&& other) noexcept = default;

Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    // Blocks until the old thread ends. Without it the old handle would be dropped with its thread
    // still running and still counted.
    join();
    running_ = std::move(other.running_);
  }
  return *this;
}

// Can block for as long as the body runs, so a body that loops until a StopSignal fires needs its
// request() before this.
Thread::~Thread() { join(); }

void Thread::join() {
  // Null after default construction, a move or an earlier join, so joining again does nothing.
  if (!running_) return;
#ifdef _WIN32
  WaitForSingleObject(running_->handle, INFINITE);
  CloseHandle(running_->handle);
#else
  pthread_join(running_->handle, nullptr);
#endif
  running_.reset();
  --unjoined;
}

std::size_t unjoined_thread_count() { return unjoined.load(); }

std::size_t thread_stack_size() {
  static const std::size_t size = [] {
    const char* text = std::getenv("QLM_MIN_STACK");
    if (!text) return default_stack_size;
    std::size_t value = 0;
    const char* end = text + std::strlen(text);
    // The whole text must be a number that fits: "4194304" is taken, while "4M" stops at the M,
    // and an empty or overflowing value reports an error, so these give the default.
    const auto [at, error] = std::from_chars(text, end, value);
    return error == std::errc() && at == end ? value : default_stack_size;
  }();
  return size;
}

Result<Thread> Thread::start(std::string_view name, std::function<void()> body) {
  auto start = std::make_unique<ThreadStart>(ThreadStart{std::string(name), std::move(body)});
  auto running = std::make_unique<Running>();
#ifdef _WIN32
  // With the reservation flag the size is address space to reserve; without it, it would be the
  // memory committed at the start.
  running->handle = CreateThread(nullptr, thread_stack_size(), run_thread, start.get(),
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!running->handle) return Error{"the system cannot start another thread"};
#else
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // pthread_attr_setstacksize refuses less than PTHREAD_STACK_MIN, so a smaller setting such as 0
  // is raised to it.
  const std::size_t stack = std::max<std::size_t>(thread_stack_size(), PTHREAD_STACK_MIN);
  pthread_attr_setstacksize(&attributes, stack);
  // The error number is the return value; errno is not set.
  const int rc = pthread_create(&running->handle, &attributes, run_thread, start.get());
  pthread_attr_destroy(&attributes);
  if (rc != 0) return Error{std::strerror(rc)};
#endif
  // The new thread may already have finished and freed the block, so nothing may read through
  // `start` after creation. On the failure returns above it is still owned here and is freed.
  start.release();  // the thread owns it now
  ++unjoined;
  return Thread(std::move(running));
}

Thread Thread::start_or_abort(std::string_view name, std::function<void()> body,
                              const char* failure_message) {
  Result<Thread> started = start(name, std::move(body));
  if (!started) {
    std::fprintf(stderr, "%s\n", failure_message);
    std::abort();
  }
  return std::move(started).value();
}

void StopSignal::request() {
  std::lock_guard lock(mutex_);
  requested_ = true;
  // The waker must not call back into this StopSignal: the mutex is not recursive and is already
  // held.
  if (wake_) wake_();  // under the lock, so that clear_waker() returning means it is not running
  changed_.notify_all();
}

bool StopSignal::requested() const {
  std::lock_guard lock(mutex_);
  return requested_;
}

bool StopSignal::wait_for(std::chrono::milliseconds pause) const {
  std::unique_lock lock(mutex_);
  // The predicate makes an earlier request return true at once and keeps a spurious wake-up from
  // ending the pause.
  return changed_.wait_for(lock, pause, [this] { return requested_; });
}

bool StopSignal::set_waker(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  // Checked under the lock that installs the waker: a request either came before, and the caller
  // must not begin its wait, or comes later and finds the waker.
  if (requested_) return false;
  wake_ = std::move(wake);
  return true;
}

void StopSignal::clear_waker() {
  std::lock_guard lock(mutex_);
  wake_ = nullptr;
}

}  // namespace qlm::base

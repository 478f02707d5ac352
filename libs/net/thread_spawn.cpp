/*
 * Starts detached threads through the native API of each platform, which lets the stack size be
 * chosen. spawn_thread packs the name and the body into a heap object, passes its raw pointer to
 * run_thread, and gives up ownership only once the thread exists. run_thread takes the object
 * over, names the thread, runs the body and frees the object at the end. Nothing can join such a
 * thread, so whatever the body refers to must live long enough by other means.
 */
#include "net/thread_spawn.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace qlm::net {
namespace {

constexpr std::size_t default_stack_size = 2 * 1024 * 1024;

struct ThreadStart {
  std::string name;
  std::function<void()> body;
};

[[noreturn]] void stop_program(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::abort();
}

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
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(raw));
  if (!start->name.empty()) name_this_thread(std::wstring(start->name.begin(), start->name.end()));
  start->body();
  return 0;
}
#else
void* run_thread(void* raw) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(raw));
  // Linux limits a thread name to 16 bytes with the terminator and refuses a longer one outright,
  // so the name is cut to 15.
  if (!start->name.empty()) pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
  start->body();
  return nullptr;
}
#endif

}  // namespace

std::size_t thread_stack_size() {
  static const std::size_t size = [] {
    const char* text = std::getenv("QLM_MIN_STACK");
    if (!text) return default_stack_size;
    std::size_t value = 0;
    const char* end = text + std::strlen(text);
    const auto [at, error] = std::from_chars(text, end, value);
    // The whole text must be a decimal number that fits: "4194304" gives 4 MiB, while "4M", "-1",
    // an empty text or an overflowing number falls back to the default.
    return error == std::errc() && at == end ? value : default_stack_size;
  }();
  return size;
}

void spawn_thread(std::string_view name, std::function<void()> body, const char* failure_message) {
  auto start = std::make_unique<ThreadStart>(ThreadStart{std::string(name), std::move(body)});
#ifdef _WIN32
  // The flag makes the size a reservation of address space; without it the whole amount would be
  // committed at the start.
  HANDLE thread = CreateThread(nullptr, thread_stack_size(), run_thread, start.get(),
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!thread) stop_program(failure_message);
  // The new thread may already have freed the object. Releasing only drops the pointer and never
  // looks at what it points to.
  start.release();
  // Closing the handle does not stop the thread; it only gives up this side's hold on it.
  CloseHandle(thread);
#else
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // pthread_attr_setstacksize refuses sizes below this minimum, so a small QLM_MIN_STACK is raised
  // to it.
  std::size_t stack = std::max<std::size_t>(thread_stack_size(), PTHREAD_STACK_MIN);
  pthread_attr_setstacksize(&attributes, stack);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  const int rc = pthread_create(&thread, &attributes, run_thread, start.get());
  pthread_attr_destroy(&attributes);
  if (rc != 0) stop_program(failure_message);
  start.release();
#endif
}

}  // namespace qlm::net

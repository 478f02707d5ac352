#include "net/name_lookup.hpp"

#include <netdb.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "net/socket.hpp"

namespace qlm::net {
namespace {

// The resolver's answer for host and port, or its error code.
struct Resolved {
  addrinfo* list = nullptr;
  int code = 0;  // a getaddrinfo result
};

Resolved resolve_now(const std::string& host, const std::string& service, const addrinfo& hints) {
  Resolved out;
  out.code = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &out.list);
  return out;
}

constexpr int resolve_slice_ms = 50;

// A numeric host needs no look-up: its address, or none when the host is a name.
[[maybe_unused]] std::optional<Resolved> resolve_numeric(const std::string& host, const std::string& service,
                                                         const addrinfo& hints) {
  addrinfo numeric = hints;
  numeric.ai_flags |= AI_NUMERICHOST;
  if (Resolved address = resolve_now(host, service, numeric); address.code != EAI_NONAME) return address;
  return std::nullopt;
}

#if defined(__GLIBC__) && !defined(QLM_THREAD_SANITIZER)
// The C library's asynchronous request, waited for in slices. A request given up on while the
// resolver still works on it stays here until it has finished, since the library writes into it
// until then.

struct LookUp {
  std::string host;
  std::string service;
  addrinfo hints{};
  gaicb request{};
};

struct AbandonedLookUps {
  std::mutex mutex;
  std::vector<std::unique_ptr<LookUp>> waiting;

  void add(std::unique_ptr<LookUp> look_up) {
    std::lock_guard lock(mutex);
    sweep();
    waiting.push_back(std::move(look_up));
  }

  // Frees the ones that have finished since.
  void sweep() {
    std::erase_if(waiting, [](const std::unique_ptr<LookUp>& look_up) {
      if (gai_error(&look_up->request) == EAI_INPROGRESS) return false;
      if (look_up->request.ar_result) ::freeaddrinfo(look_up->request.ar_result);
      return true;
    });
  }
};

// Never destroyed: at the program's exit the resolver's thread may still write into a request
// given up on.
AbandonedLookUps& abandoned_look_ups() {
  static AbandonedLookUps* const look_ups = new AbandonedLookUps;
  return *look_ups;
}

Resolved resolve(const std::string& host, const std::string& service, const addrinfo& hints,
                 const SocketSlot* slot) {
  if (!slot) return resolve_now(host, service, hints);
  if (std::optional<Resolved> address = resolve_numeric(host, service, hints)) return *address;
  auto look_up = std::make_unique<LookUp>(LookUp{host, service, hints, {}});
  look_up->request.ar_name = look_up->host.c_str();
  look_up->request.ar_service = look_up->service.c_str();
  look_up->request.ar_request = &look_up->hints;
  gaicb* requests[] = {&look_up->request};
  if (const int started = getaddrinfo_a(GAI_NOWAIT, requests, 1, nullptr); started != 0)
    return {nullptr, started};
  const timespec slice{0, resolve_slice_ms * 1'000'000L};
  while (gai_error(&look_up->request) == EAI_INPROGRESS) {
    if (slot->closed()) {
      if (gai_cancel(&look_up->request) == EAI_NOTCANCELED) {
        abandoned_look_ups().add(std::move(look_up));
        return {nullptr, EAI_CANCELED};
      }
      break;
    }
    const gaicb* waiting[] = {&look_up->request};
    gai_suspend(waiting, 1, &slice);
  }
  Resolved out{look_up->request.ar_result, gai_error(&look_up->request)};
  if (out.code == EAI_CANCELED && out.list) {
    ::freeaddrinfo(out.list);
    out.list = nullptr;
  }
  return out;
}
#elif defined(QLM_THREAD_SANITIZER)
// The thread sanitizer's build, under which the C library's asynchronous request crashes the
// process: the plain call on a thread of its own, waited for in slices. A look-up given up on runs
// to its end on that thread, which alone then holds (and frees) what it found.
struct PlainLookUp {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  Resolved resolved;

  ~PlainLookUp() {
    if (resolved.list) ::freeaddrinfo(resolved.list);
  }
};

Resolved resolve(const std::string& host, const std::string& service, const addrinfo& hints,
                 const SocketSlot* slot) {
  if (!slot) return resolve_now(host, service, hints);
  if (std::optional<Resolved> address = resolve_numeric(host, service, hints)) return *address;
  auto look_up = std::make_shared<PlainLookUp>();
  std::thread([look_up, host, service, hints] {
    Resolved resolved = resolve_now(host, service, hints);
    std::lock_guard lock(look_up->mutex);
    look_up->resolved = resolved;
    look_up->done = true;
    look_up->finished.notify_all();
  }).detach();
  std::unique_lock lock(look_up->mutex);
  while (!look_up->finished.wait_for(lock, std::chrono::milliseconds(resolve_slice_ms),
                                     [&] { return look_up->done; })) {
    if (slot->closed()) return {nullptr, EAI_CANCELED};
  }
  return std::exchange(look_up->resolved, Resolved{});
}
#else
// Without the asynchronous request the look-up runs to its end.
Resolved resolve(const std::string& host, const std::string& service, const addrinfo& hints,
                 const SocketSlot*) {
  return resolve_now(host, service, hints);
}
#endif

}  // namespace

base::Result<std::vector<ResolvedAddress>> look_up_name(const std::string& host, std::uint16_t port,
                                                        const SocketSlot* slot) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  const Resolved resolved = resolve(host, std::to_string(port), hints, slot);
  if (resolved.code != 0) {
    if (slot && slot->closed()) return base::Error{"closed"};
    if (resolved.code == EAI_SYSTEM) return base::Error{last_socket_error_text()};
    return base::Error{gai_strerror(resolved.code)};
  }
  std::vector<ResolvedAddress> addresses;
  for (const addrinfo* found = resolved.list; found; found = found->ai_next) {
    if (found->ai_family != AF_INET && found->ai_family != AF_INET6) continue;
    ResolvedAddress address;
    if (found->ai_addrlen > address.bytes.size()) continue;
    address.family = found->ai_family;
    address.size = found->ai_addrlen;
    std::memcpy(address.bytes.data(), found->ai_addr, found->ai_addrlen);
    addresses.push_back(address);
  }
  ::freeaddrinfo(resolved.list);
  return addresses;
}

}  // namespace qlm::net

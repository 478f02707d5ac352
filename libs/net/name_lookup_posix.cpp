#include "net/name_lookup.hpp"

#include <netdb.h>
#include <sys/socket.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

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

#if defined(__GLIBC__)
// The C library's asynchronous request, waited for in slices. A request given up on while the
// resolver still works on it stays here until it has finished, since the library writes into it
// until then.
constexpr int resolve_slice_ms = 50;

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

AbandonedLookUps& abandoned_look_ups() {
  static AbandonedLookUps look_ups;
  return look_ups;
}

Resolved resolve(const std::string& host, const std::string& service, const addrinfo& hints,
                 const SocketSlot* slot) {
  if (!slot) return resolve_now(host, service, hints);
  addrinfo numeric = hints;
  numeric.ai_flags |= AI_NUMERICHOST;
  if (Resolved address = resolve_now(host, service, numeric); address.code != EAI_NONAME)
    return address;  // no look-up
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

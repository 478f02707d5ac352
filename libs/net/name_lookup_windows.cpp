#include "net/name_lookup.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>
#include <memory>
#include <optional>
#include <system_error>

#include "base/utf8.hpp"
#include "base/wide_text.hpp"
#include "net/socket.hpp"

namespace qlm::net {
namespace {

constexpr DWORD resolve_slice_ms = 50;
// A cancelled request still writes into its memory until it completes; one that has not
// completed this long after its cancel is left to the system, its memory never freed.
constexpr DWORD cancel_wait_ms = 1000;

// The cancel and the result of an overlapped look-up, present from Windows 8 on. Looked up at
// run time: older headers do not declare them.
struct OverlappedLookUpCalls {
  using Cancel = INT(WSAAPI*)(LPHANDLE);
  using Result = INT(WSAAPI*)(LPOVERLAPPED);
  Cancel cancel = nullptr;
  Result result = nullptr;
};

const OverlappedLookUpCalls& overlapped_look_up_calls() {
  static const OverlappedLookUpCalls calls = [] {
    OverlappedLookUpCalls found;
    const HMODULE winsock = GetModuleHandleW(L"ws2_32.dll");
    if (!winsock) return found;
    const FARPROC cancel = GetProcAddress(winsock, "GetAddrInfoExCancel");
    const FARPROC result = GetProcAddress(winsock, "GetAddrInfoExOverlappedResult");
    if (!cancel || !result) return found;
    found.cancel = reinterpret_cast<OverlappedLookUpCalls::Cancel>(reinterpret_cast<void (*)()>(cancel));
    found.result = reinterpret_cast<OverlappedLookUpCalls::Result>(reinterpret_cast<void (*)()>(result));
    return found;
  }();
  return calls;
}

// One look-up with everything the system writes into while it runs, kept together so that it
// can outlive its caller.
struct LookUp {
  std::wstring host;
  std::wstring service;
  ADDRINFOEXW hints{};
  ADDRINFOEXW* answer = nullptr;
  OVERLAPPED overlapped{};
  HANDLE cancel_handle = nullptr;

  LookUp() = default;
  LookUp(const LookUp&) = delete;
  LookUp& operator=(const LookUp&) = delete;
  ~LookUp() {
    if (answer) FreeAddrInfoExW(answer);
    if (overlapped.hEvent) CloseHandle(overlapped.hEvent);
  }
};

// Waits for an overlapped look-up in slices, looking at the slot in between. The request's
// result code once it has completed (after a cancel too); none when it cannot be waited for or
// did not complete after its cancel, and then it still belongs to the system.
std::optional<int> wait_for_answer(LookUp& look_up, const SocketSlot& slot,
                                   const OverlappedLookUpCalls& calls) {
  for (;;) {
    const DWORD waited = WaitForSingleObject(look_up.overlapped.hEvent, resolve_slice_ms);
    if (waited == WAIT_OBJECT_0) return calls.result(&look_up.overlapped);
    if (waited != WAIT_TIMEOUT || slot.closed()) break;
  }
  calls.cancel(&look_up.cancel_handle);
  if (WaitForSingleObject(look_up.overlapped.hEvent, cancel_wait_ms) != WAIT_OBJECT_0) return std::nullopt;
  return calls.result(&look_up.overlapped);
}

std::vector<ResolvedAddress> addresses_of(const ADDRINFOEXW* answer) {
  std::vector<ResolvedAddress> addresses;
  // Some headers declare the link with another spelling of the structure's tag: cast it back.
  for (const ADDRINFOEXW* found = answer; found;
       found = reinterpret_cast<const ADDRINFOEXW*>(found->ai_next)) {
    if (found->ai_family != AF_INET && found->ai_family != AF_INET6) continue;
    ResolvedAddress address;
    if (!found->ai_addr || found->ai_addrlen > address.bytes.size()) continue;
    address.family = found->ai_family;
    address.size = found->ai_addrlen;
    std::memcpy(address.bytes.data(), found->ai_addr, found->ai_addrlen);
    addresses.push_back(address);
  }
  return addresses;
}

}  // namespace

base::Result<std::vector<ResolvedAddress>> look_up_name(const std::string& host, std::uint16_t port,
                                                        const SocketSlot* slot) {
  auto look_up = std::make_unique<LookUp>();
  if (!base::is_valid_utf8(host)) return base::Error{"the host name is not UTF-8"};
  look_up->host = base::wide_text(host);
  look_up->service = std::to_wstring(port);
  look_up->hints.ai_family = AF_UNSPEC;
  look_up->hints.ai_socktype = SOCK_STREAM;
  look_up->hints.ai_protocol = IPPROTO_TCP;

  // Without a slot nothing can interrupt the look-up, so it runs as the plain call.
  const OverlappedLookUpCalls& calls = overlapped_look_up_calls();
  const bool interruptible = slot && calls.cancel && calls.result;
  if (interruptible) {
    look_up->overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!look_up->overlapped.hEvent) return base::Error{base::system_error_text(GetLastError())};
  }
  int code = GetAddrInfoExW(look_up->host.c_str(), look_up->service.c_str(), NS_ALL, nullptr, &look_up->hints,
                            &look_up->answer, nullptr, interruptible ? &look_up->overlapped : nullptr,
                            nullptr, interruptible ? &look_up->cancel_handle : nullptr);
  if (interruptible && code == WSA_IO_PENDING) {
    const std::optional<int> completed = wait_for_answer(*look_up, *slot, calls);
    if (!completed) {
      (void)look_up.release();  // the system may still write into it
      return base::Error{slot->closed() ? std::string("closed") : "the name look-up did not end"};
    }
    code = *completed;
  }
  if (slot && slot->closed()) return base::Error{"closed"};
  if (code != NO_ERROR) return base::Error{base::system_error_text(code)};
  return addresses_of(look_up->answer);
}

}  // namespace qlm::net

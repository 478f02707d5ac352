#pragma once
// The name look-up of the socket layer. A look-up cannot be interrupted in the operating system's
// plain call, so each platform runs it as an asynchronous request and waits for it in short
// slices, looking at the connection's slot in between: a close ends the wait within about 50 ms.
// POSIX in name_lookup_posix.cpp, Windows in name_lookup_windows.cpp.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace qlm::net {

class SocketSlot;

// One IPv4 or IPv6 address of an answer: the socket address bytes that a connect takes.
struct ResolvedAddress {
  int family = 0;
  alignas(8) std::array<unsigned char, 128> bytes{};  // room for any socket address
  std::size_t size = 0;
};

// The TCP addresses of host and port in the resolver's order (other families left out). With a
// slot, a close of it meanwhile gives "closed"; otherwise errors carry the resolver's text.
base::Result<std::vector<ResolvedAddress>> look_up_name(const std::string& host, std::uint16_t port,
                                                        const SocketSlot* slot);

}  // namespace qlm::net

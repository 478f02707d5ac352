#pragma once
// One curl transfer that a stop request can cut short at any point (name look-up, connect, TLS
// handshake, a long download): the transfer runs through a multi handle, whose wait a stop
// wakes at once.

#include <curl/curl.h>

namespace qlm::base {
class StopSignal;
}

namespace qlm::net {

// An easy handle with the multi handle it runs its transfers in; the multi keeps the handle's
// connections alive between transfers.
struct CurlTransferHandle {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;

  static CurlTransferHandle create();
  void destroy();
  bool valid() const { return easy && multi; }
};

// Runs the transfer set up on `handle.easy` to its end; a requested stop (also one that came
// before) ends it with CURLE_ABORTED_BY_CALLBACK. `stop` may be null.
CURLcode perform_transfer(CurlTransferHandle handle, base::StopSignal* stop);

}  // namespace qlm::net

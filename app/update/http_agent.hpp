#pragma once
// The updater's own HTTP client: built anew for every cycle and used for each request of that
// cycle. Connect time-out 10 s, 30 s without data ends a transfer, no overall time-out, no proxy,
// at most 5 redirects, TLS with the process-wide client configuration. A requested stop ends a
// transfer at once.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace qlm::base {
class StopSignal;
}

namespace qlm::net {
class TlsClientConfig;
}

namespace qlm::app {

class UpdaterHttpAgent {
 public:
  // `tls` null: the process-wide configuration; `stop` null: transfers run to their end.
  explicit UpdaterHttpAgent(std::shared_ptr<const net::TlsClientConfig> tls = nullptr,
                     std::shared_ptr<base::StopSignal> stop = nullptr);
  ~UpdaterHttpAgent();
  UpdaterHttpAgent(const UpdaterHttpAgent&) = delete;
  UpdaterHttpAgent& operator=(const UpdaterHttpAgent&) = delete;

  // The whole body of a GET (status below 400 after redirects), or an error text: "{url}: not
  // published" for a 404, else "{url}: {reason}". A body longer than `max_bytes` is an error.
  base::Result<std::string> get(const std::string& url, uint64_t max_bytes);
  // The same body handed to `piece` as it arrives, none of it kept; an error of `piece` ends the
  // transfer and is the result.
  base::Status get_each(const std::string& url, uint64_t max_bytes,
                        const std::function<base::Status(std::string_view)>& piece);

 private:
  struct Handle;
  std::shared_ptr<const net::TlsClientConfig> tls_;
  std::shared_ptr<base::StopSignal> stop_;
  std::unique_ptr<Handle> handle_;
};

// The release service's answer at `url`, as the cycle asks for it.
inline base::Result<std::string> http_get_bytes(UpdaterHttpAgent& agent, const std::string& url,
                                                uint64_t max_bytes) {
  return agent.get(url, max_bytes);
}

}  // namespace qlm::app

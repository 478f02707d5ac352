#include "update/http_agent.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <optional>

#include "base/thread.hpp"
#include "net/account_address.hpp"
#include "net/curl_options.hpp"
#include "net/curl_transfer.hpp"
#include "net/http_client.hpp"
#include "net/tls_config.hpp"

namespace qlm::app {
namespace {

struct Download {
  const std::function<base::Status(std::string_view)>& piece;
  uint64_t max_bytes = 0;
  uint64_t received = 0;
  bool too_long = false;
  std::optional<base::Error> refused;  // the piece's own error
};

size_t take_body(char* data, size_t size, size_t count, void* user) {
  auto& download = *static_cast<Download*>(user);
  const size_t bytes = size * count;
  if (bytes > download.max_bytes - download.received) {
    download.too_long = true;
    return 0;  // makes curl stop with a write error
  }
  download.received += bytes;
  if (base::Status taken = download.piece(std::string_view(data, bytes)); !taken) {
    download.refused = taken.take_error();
    return 0;
  }
  return bytes;
}

}  // namespace

struct UpdaterHttpAgent::Handle {
  net::CurlTransferHandle transfer;
  ~Handle() { transfer.destroy(); }
};

UpdaterHttpAgent::UpdaterHttpAgent(std::shared_ptr<const net::TlsClientConfig> tls, std::shared_ptr<base::StopSignal> stop)
    : tls_(tls ? std::move(tls) : net::tls_client_config()),
      stop_(std::move(stop)),
      handle_(std::make_unique<Handle>()) {
  net::http_global_init();  // normally done at start-up already
  handle_->transfer = net::CurlTransferHandle::create();
}

UpdaterHttpAgent::~UpdaterHttpAgent() = default;

base::Result<std::string> UpdaterHttpAgent::get(const std::string& url, uint64_t max_bytes) {
  std::string body;
  base::Status got = get_each(url, max_bytes, [&](std::string_view piece) {
    body.append(piece);
    return base::Status{};
  });
  if (!got) return got.take_error();
  return body;
}

base::Status UpdaterHttpAgent::get_each(const std::string& url, uint64_t max_bytes,
                                        const std::function<base::Status(std::string_view)>& piece) {
  CURL* curl = handle_->transfer.easy;
  if (!handle_->transfer.valid())
    return base::Error{fmt::format("{}: the HTTP client could not be created", url)};
  // One handle per cycle keeps its connections for the cycle's later requests.
  curl_easy_reset(curl);
  Download download{piece, max_bytes, 0, false, std::nullopt};
  char error_text[CURL_ERROR_SIZE] = "";
  const bool secure = url.starts_with("https://");

  net::apply_safe_curl_options(curl, *tls_, error_text);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // A redirect may not take an https request to plain http.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 10'000L);
  // The read time-out: fewer than one byte per second for 30 seconds ends the transfer.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 30L);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);  // an error status ends the transfer, body unread
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, take_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &download);

  const CURLcode code = net::perform_transfer(handle_->transfer, stop_.get());
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  // Error texts reach the log: never with a user name or password of the address.
  const std::string shown = net::url_for_display(url);
  if (status == 404) return base::Error{fmt::format("{}: not published", shown)};
  if (status >= 400) return base::Error{fmt::format("{}: status code {}", shown, status)};
  if (download.too_long) {
    return base::Error{fmt::format("{}: the answer is longer than {} bytes", shown, max_bytes)};
  }
  if (download.refused) return std::move(*download.refused);
  if (code != CURLE_OK) {
    return base::Error{
        fmt::format("{}: {}", shown, error_text[0] != '\0' ? error_text : curl_easy_strerror(code))};
  }
  return {};
}

}  // namespace qlm::app

#include "update/http_agent.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include "base/thread.hpp"
#include "net/account_address.hpp"
#include "net/curl_options.hpp"
#include "net/curl_transfer.hpp"
#include "net/http_client.hpp"
#include "net/tls_config.hpp"

namespace qlm::app {
namespace {

struct Download {
  std::string body;
  uint64_t max_bytes = 0;
  bool too_long = false;
};

size_t collect_body(char* data, size_t size, size_t count, void* user) {
  auto& download = *static_cast<Download*>(user);
  const size_t bytes = size * count;
  if (bytes > download.max_bytes - download.body.size()) {
    download.too_long = true;
    return 0;  // makes curl stop with a write error
  }
  download.body.append(data, bytes);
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
  CURL* curl = handle_->transfer.easy;
  if (!handle_->transfer.valid())
    return base::Error{fmt::format("{}: the HTTP client could not be created", url)};
  // One handle per cycle keeps its connections for the cycle's later requests.
  curl_easy_reset(curl);
  Download download;
  download.max_bytes = max_bytes;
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
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect_body);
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
  if (code != CURLE_OK) {
    return base::Error{
        fmt::format("{}: {}", shown, error_text[0] != '\0' ? error_text : curl_easy_strerror(code))};
  }
  return std::move(download.body);
}

}  // namespace qlm::app

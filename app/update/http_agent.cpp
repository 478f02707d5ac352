#include "update/http_agent.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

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

CURLcode apply_tls(CURL*, void* ssl_context, void* user) {
  static_cast<const net::TlsClientConfig*>(user)->configure(static_cast<ssl_ctx_st*>(ssl_context));
  return CURLE_OK;
}

}  // namespace

struct HttpAgent::Handle {
  CURL* curl = nullptr;
  ~Handle() { curl_easy_cleanup(curl); }
};

HttpAgent::HttpAgent(std::shared_ptr<const net::TlsClientConfig> tls)
    : tls_(tls ? std::move(tls) : net::tls_client_config()), handle_(std::make_unique<Handle>()) {
  net::http_global_init();  // normally done at start-up already
  handle_->curl = curl_easy_init();
}

HttpAgent::~HttpAgent() = default;

base::Result<std::string> HttpAgent::get(const std::string& url, uint64_t max_bytes) {
  CURL* curl = handle_->curl;
  if (curl == nullptr) return base::Error{fmt::format("{}: the HTTP client could not be created", url)};
  // One handle per cycle keeps its connections for the cycle's later requests.
  curl_easy_reset(curl);
  Download download;
  download.max_bytes = max_bytes;
  char error_text[CURL_ERROR_SIZE] = "";
  const bool secure = url.starts_with("https://");

  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(curl, CURLOPT_PROXY, "");  // never a proxy, whatever the environment says
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect may not take an https request to plain http.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 10'000L);
  // The read time-out: fewer than one byte per second for 30 seconds ends the transfer.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 30L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);  // trust only the shared store
  curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, apply_tls);
  curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, const_cast<net::TlsClientConfig*>(tls_.get()));
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);  // an error status ends the transfer, body unread
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &download);

  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (status == 404) return base::Error{fmt::format("{}: not published", url)};
  if (status >= 400) return base::Error{fmt::format("{}: status code {}", url, status)};
  if (download.too_long) {
    return base::Error{fmt::format("{}: the answer is longer than {} bytes", url, max_bytes)};
  }
  if (code != CURLE_OK) {
    return base::Error{
        fmt::format("{}: {}", url, error_text[0] != '\0' ? error_text : curl_easy_strerror(code))};
  }
  return std::move(download.body);
}

}  // namespace qlm::app

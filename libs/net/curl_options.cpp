#include "net/curl_options.hpp"

#include <openssl/ssl.h>

namespace qlm::net {
namespace {

CURLcode configure_tls(CURL*, void* ssl_context, void* config) {
  static_cast<const TlsClientConfig*>(config)->configure(static_cast<SSL_CTX*>(ssl_context));
  return CURLE_OK;
}

}  // namespace

void apply_safe_curl_options(CURL* handle, const TlsClientConfig& tls, char* error_text) {
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  // A stopped transfer leaves a name look-up still under way to finish on its own instead of
  // waiting for it.
  curl_easy_setopt(handle, CURLOPT_QUICK_EXIT, 1L);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_PROXY, "");
  curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, configure_tls);
  curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, const_cast<TlsClientConfig*>(&tls));
}

}  // namespace qlm::net

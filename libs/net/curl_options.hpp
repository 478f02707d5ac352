#pragma once
// The options that every HTTP transfer of the client sets on its curl handle, kept in one place:
// no proxy whatever the environment says, http and https only, the peer and its host name checked
// against the shared trust store alone, no signals, no wait for a look-up a stop cut short, and
// curl's error text into `error_text` (CURL_ERROR_SIZE bytes). Each transfer adds its own
// time-outs, redirects and body handling.

#include <curl/curl.h>

#include "net/tls_config.hpp"

namespace qlm::net {

void apply_safe_curl_options(CURL* handle, const TlsClientConfig& tls, char* error_text);

}  // namespace qlm::net

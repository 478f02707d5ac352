/*
 * Decides whether credentials sent to an address would go unencrypted, and strips the user-info
 * from an address for display. The first check lets libcurl split the URL, then looks at scheme
 * and host. The second works on the raw text alone, so it does not depend on libcurl accepting the
 * address.
 */
#include "net/account_address.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "net/ip_address.hpp"

namespace qlm::net {
namespace {

struct UrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using UrlPtr = std::unique_ptr<CURLU, UrlFree>;

UrlPtr parse_url(std::string_view url) {
  UrlPtr parsed(curl_url());
  const std::string text(url);
  // libcurl needs a null-terminated string, which a string_view need not be, hence the copy.
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return nullptr;
  return parsed;
}

std::string url_part(CURLU* url, CURLUPart part) {
  char* value = nullptr;
  if (curl_url_get(url, part, &value, 0) != CURLUE_OK || !value) return {};
  std::string out(value);
  curl_free(value);
  return out;
}

// The host is taken by value so that it can be lower-cased in place: "LocalHost" matches too.
bool is_loopback_host(std::string host) {
  for (char& c : host) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (host == "localhost") return true;
  const std::optional<IpAddress> address = parse_ip_address(host);
  return address && address->is_loopback();
}

}  // namespace

bool credentials_travel_in_clear(std::string_view base_url) {
  const UrlPtr url = parse_url(base_url);
  if (!url) return true;
  return url_part(url.get(), CURLUPART_SCHEME) != "https" && !is_loopback_host(url_part(url.get(), CURLUPART_HOST));
}

std::string url_for_display(std::string_view url) {
  // The user-info is everything of the authority up to its last "@" (RFC 3986, section 3.2).
  const size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::string(url);
  const size_t authority = scheme_end + 3;
  const size_t authority_end = std::min(url.find_first_of("/?#", authority), url.size());
  const size_t at = url.substr(authority, authority_end - authority).rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  return std::string(url.substr(0, authority)) + std::string(url.substr(authority + at + 1));
}

}  // namespace qlm::net

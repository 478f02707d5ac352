/*
 * Turns bytes into padded Base64 and back through OpenSSL's block functions, sizing each buffer
 * for whole groups and then cutting it to what counts.
 */
#include "prefs/base64.hpp"

#include <openssl/evp.h>

#include <algorithm>

namespace qlm::app {

std::string base64_encode(std::string_view bytes) {
  // Each started group of three bytes takes four characters: 4 bytes give 4 × 2 = 8. The encoder's
  // closing NUL lands on the string's own terminator.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int n =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
  // OpenSSL's block decoder skips white space and counts padding as zero bytes: check the form
  // first and take the padding off afterwards.
  auto in_alphabet = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
  };
  if (text.size() % 4 != 0) return std::nullopt;
  const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
  const std::string_view body = text.substr(0, text.size() - padding);
  // "Q===" fails here: two signs count as padding and the third stays in the body.
  if (!std::all_of(body.begin(), body.end(), in_alphabet)) return std::nullopt;
  std::string out(3 * (text.size() / 4), '\0');
  const int n =
      EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  // "QQ==" decodes to n = 3 with padding 2, which leaves one byte.
  out.resize(static_cast<std::size_t>(n) - padding);
  return out;
}

}  // namespace qlm::app

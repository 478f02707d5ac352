#pragma once
// SHA-256 (FIPS 180-4) of whole buffers, as the release manifest writes digests.

#include <string>
#include <string_view>

struct evp_md_ctx_st;  // OpenSSL's digest context, kept out of this header

namespace qlm::release {

// The SHA-256 digest of the bytes as 64 lowercase hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

// True for text that sha256_hex can give: exactly 64 lowercase hexadecimal digits.
bool is_sha256_hex(std::string_view text);

// Incremental SHA-256 for content that arrives in blocks (files read a buffer at a time).
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::string_view bytes);
  // The digest as 64 lowercase hexadecimal digits; the object is spent afterwards.
  std::string finish_hex();

 private:
  evp_md_ctx_st* context_;
};

}  // namespace qlm::release

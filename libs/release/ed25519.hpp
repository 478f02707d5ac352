#pragma once
// Ed25519 (RFC 8032) verification over OpenSSL, split into the two steps whose failures the
// release check reports apart: decoding the public key, and checking one signature with it.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "base/result.hpp"

struct evp_pkey_st;  // OpenSSL's key object, kept out of this header

namespace qlm::release {

class Ed25519PublicKey {
 public:
  // Decodes the 32-byte RFC 8032 encoding; an error (with a reason) when it is no curve point.
  static base::Result<Ed25519PublicKey> decode(std::span<const uint8_t, 32> encoded);

  // True when `signature` (R then S, 64 bytes) is this key's signature of `message`. An S that
  // is not below the group order never verifies.
  bool verify(std::span<const uint8_t, 64> signature, std::string_view message) const;

 private:
  struct Free {
    void operator()(evp_pkey_st* key) const;
  };
  explicit Ed25519PublicKey(evp_pkey_st* key) : key_(key) {}
  std::unique_ptr<evp_pkey_st, Free> key_;
};

}  // namespace qlm::release

#pragma once
// Files compiled into the program at build time (see embed_file.cmake).

#include <cstddef>
#include <string_view>

namespace qlm::net::embedded {

// The public root certificates as one PEM bundle.
extern const unsigned char public_roots[];
extern const std::size_t public_roots_size;

// The game server's RSA public key as PEM; empty when the build names no key file.
extern const unsigned char game_rsa_public_key[];
extern const std::size_t game_rsa_public_key_size;

inline std::string_view as_text(const unsigned char* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace qlm::net::embedded

/*
 * Makes signed and compressed release data for tests with OpenSSL and zlib. Either constructor
 * leaves an owned private key in key_ and its public half, already encoded, in public_hex_;
 * sign_hex then uses the key without changing it. gzip stands apart and shares no state with the
 * keys. Failures throw std::runtime_error, so a broken setup stops the test that needs it.
 */
#include "release/test_signing.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <zlib.h>

#include <cstdio>
#include <stdexcept>

#include "release/hex.hpp"

namespace qlm::release::testing {

namespace {

std::string public_key_hex_of(EVP_PKEY* key) {
  unsigned char raw[32];
  size_t length = sizeof raw;
  // length goes in as the buffer's capacity and comes back as the number of bytes written.
  if (EVP_PKEY_get_raw_public_key(key, raw, &length) != 1) throw std::runtime_error("not an Ed25519 key");
  return hex_encode(std::string_view(reinterpret_cast<const char*>(raw), length));
}

}  // namespace

TestReleaseKey::TestReleaseKey() {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  if (key == nullptr) throw std::runtime_error("Ed25519 key generation failed");
  key_ = key;
  public_hex_ = public_key_hex_of(key);
}

TestReleaseKey::TestReleaseKey(const std::string& private_key_pem_path) {
  std::FILE* file = std::fopen(private_key_pem_path.c_str(), "rb");
  if (file == nullptr) throw std::runtime_error("cannot open " + private_key_pem_path);
  EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
  // Closed before the result is checked, so the file is released on both paths.
  std::fclose(file);
  if (key == nullptr) throw std::runtime_error("no private key in " + private_key_pem_path);
  key_ = key;
  public_hex_ = public_key_hex_of(key);
}

// Copying is deleted in the class, so the key has one owner and is freed once.
TestReleaseKey::~TestReleaseKey() { EVP_PKEY_free(static_cast<EVP_PKEY*>(key_)); }

std::string TestReleaseKey::sign_hex(std::string_view message) const {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  unsigned char signature[64];
  size_t length = sizeof signature;
  // No digest is named because Ed25519 does its own hashing. The message goes in with a single
  // EVP_DigestSign call, since this algorithm doesn't support signing in pieces.
  const bool ok = EVP_DigestSignInit(context, nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(key_)) == 1 &&
                  EVP_DigestSign(context, signature, &length,
                                 reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  // Freed before the throw below, so a failed signing doesn't leak the context.
  EVP_MD_CTX_free(context);
  if (!ok) throw std::runtime_error("Ed25519 signing failed");
  return hex_encode(std::string_view(reinterpret_cast<const char*>(signature), length));
}

std::string gzip(std::string_view content) {
  z_stream stream{};
  // Adding 16 to the window bits selects the gzip header and trailer in place of zlib's own.
  if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  // deflateBound gives the worst-case size, so one deflate call with Z_FINISH can complete the
  // stream.
  std::string out(deflateBound(&stream, content.size()) + 32, '\0');
  // zlib's input pointer may be non-const, but deflate only reads from it.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  stream.avail_in = static_cast<uInt>(content.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int code = deflate(&stream, Z_FINISH);
  // Cuts the worst-case buffer down to the bytes produced.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (code != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

}  // namespace qlm::release::testing

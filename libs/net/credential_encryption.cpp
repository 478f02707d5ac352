/*
 * Turns one login field into the Base64 text of a single RSA block. The two-argument function
 * parses the PEM key, checks that the text fits, encrypts it and encodes the result; the
 * one-argument function fetches the embedded key and hands over to it. The key is parsed again on
 * each call, and both return an empty text before looking at a key when the input is empty.
 */
#include "net/credential_encryption.hpp"

#include <fmt/format.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "net/embedded_data.hpp"

namespace qlm::net {
namespace {

using base::Error;
using base::Result;

// One overload per OpenSSL type lets a single deleter serve the three unique_ptr types here, so
// early error returns free what was allocated.
struct Freer {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
  void operator()(BIO* p) const { BIO_free(p); }
};

// Padding of RSAES-PKCS1-v1_5: 0x00 0x02, at least eight random non-zero bytes, 0x00.
constexpr size_t kPkcs1Overhead = 11;

Result<std::unique_ptr<EVP_PKEY, Freer>> read_rsa_public_key(std::string_view pem) {
  std::unique_ptr<BIO, Freer> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  std::unique_ptr<EVP_PKEY, Freer> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  // OpenSSL queues its errors per thread; entries left by a failed parse could be mistaken for the
  // failure of a later OpenSSL call on this thread.
  ERR_clear_error();
  if (!key || !EVP_PKEY_is_a(key.get(), "RSA")) return Error{"the game server key is not a PEM RSA public key"};
  return key;
}

std::string base64(const std::vector<unsigned char>& bytes) {
  // Four characters for every three bytes begun: 128 bytes give 4 * 43 = 172. EVP_EncodeBlock also
  // writes a closing NUL, which falls on the string's own terminator.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace

Result<std::string> encrypt_login_field(std::string_view plain, std::string_view public_key_pem) {
  if (plain.empty()) return std::string();
  auto key = read_rsa_public_key(public_key_pem);
  if (!key) return key.take_error();
  // The size is that of the modulus in bytes: with 128, a text of 117 bytes just fits (117 + 11)
  // and one of 118 is refused.
  const size_t block = static_cast<size_t>(EVP_PKEY_get_size(key->get()));
  if (plain.size() + kPkcs1Overhead > block) {
    return Error{fmt::format("a sign-in field of {} bytes is too long to encrypt (at most {})", plain.size(),
                             block - kPkcs1Overhead)};
  }
  std::unique_ptr<EVP_PKEY_CTX, Freer> ctx(EVP_PKEY_CTX_new(key->get(), nullptr));
  std::vector<unsigned char> cipher(block);
  // Goes in as the room in `cipher` and comes back as the number of bytes written.
  size_t cipher_size = cipher.size();
  if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
      EVP_PKEY_encrypt(ctx.get(), cipher.data(), &cipher_size, reinterpret_cast<const unsigned char*>(plain.data()),
                       plain.size()) != 1) {
    ERR_clear_error();
    return Error{"the sign-in field could not be encrypted"};
  }
  cipher.resize(cipher_size);
  return base64(cipher);
}

Result<std::string> encrypt_login_field(std::string_view plain) {
  if (plain.empty()) return std::string();
  const std::string_view key = built_in_game_public_key();
  if (key.empty()) return Error{"this build has no game server key, so it cannot enter a world"};
  auto encrypted = encrypt_login_field(plain, key);
  if (!encrypted && !read_rsa_public_key(key)) {
    std::fputs("built-in key parses\n", stderr);
    std::abort();
  }
  return encrypted;
}

std::string_view built_in_game_public_key() {
  return embedded::as_text(embedded::game_rsa_public_key, embedded::game_rsa_public_key_size);
}

}  // namespace qlm::net

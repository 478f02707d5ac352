// Password protection without an operating-system facility: AES-256-GCM under a random per-user
// key file that only the user can read.
#include "menu/password_protection.hpp"

#include "base/utf8.hpp"
#include "menu/base64.hpp"
#include "menu/private_files.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <memory>

namespace qlm::app {
namespace fs = std::filesystem;

namespace {

// A stored line is this prefix followed by the base64 of nonce, ciphertext and tag.
// unprotect_password refuses a line with another prefix, so changing it makes the lines already
// stored unreadable.
constexpr std::string_view kPrefix = "aes256gcm:";
constexpr std::string_view kKeyFileName = "store.key";
constexpr std::size_t kKeySize = 32;
// 12 bytes is the nonce length OpenSSL assumes for GCM. No call here sets another, so a different
// size would also need EVP_CTRL_GCM_SET_IVLEN.
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;

using Key = std::array<unsigned char, kKeySize>;
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Accepts a file of exactly kKeySize bytes. A shorter or longer one is an error rather than being
// padded or cut, since an altered key could not open what the real one sealed.
base::Result<Key> read_key(const fs::path& key_path) {
  const auto bytes = read_whole_file(key_path);
  if (!bytes) return base::Error{key_path.string() + ": cannot be read"};
  if (bytes->size() != kKeySize)
    return base::Error{key_path.string() + ": not a key of " + std::to_string(kKeySize) + " bytes"};
  Key key;
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return key;
}

// The store's key, made from the system's random generator when there is none yet.
base::Result<Key> read_or_make_key(const fs::path& store_folder) {
  const fs::path key_path = store_folder / kKeyFileName;
  std::error_code error;
  // An existing key file that cannot be read is reported, not replaced: a new key would make every
  // password sealed under the old one unrecoverable.
  if (fs::exists(key_path, error)) return read_key(key_path);

  Key key;
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1)
    return base::Error{"no random bytes for the key"};
  const std::string_view bytes(reinterpret_cast<const char*>(key.data()), key.size());
  // Creation must fail if the file has appeared since the check above; otherwise two clients
  // starting together could each seal passwords under a key that the other overwrites.
  if (auto made = write_private_file(key_path, bytes, /*must_be_new=*/true); !made) {
    // Another client made it first: use that one.
    if (fs::exists(key_path, error)) return read_key(key_path);
    fs::remove(key_path, error);
    return base::Error{key_path.string() + ": " + made.error().text};
  }
  return key;
}

}  // namespace

base::Result<std::string> protect_password(const fs::path& store_folder, std::string_view password) {
  auto key = read_or_make_key(store_folder);
  if (!key) return key.take_error();

  // GCM must not use a nonce twice under one key, so each call draws a new one. The same password
  // sealed twice therefore gives two different lines.
  std::array<unsigned char, kNonceSize> nonce;
  if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1)
    return base::Error{"no random bytes for the nonce"};

  // Laid out as nonce, ciphertext, tag. GCM adds no padding, so the ciphertext is as long as the
  // password: 8 bytes give 12 + 8 + 16 = 36.
  std::string sealed(kNonceSize + password.size() + kTagSize, '\0');
  auto* out = reinterpret_cast<unsigned char*>(sealed.data());
  std::copy(nonce.begin(), nonce.end(), out);
  CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int length = 0;
  int final_length = 0;
  // The chain stops at the first failing step. The tag comes last because it exists only once
  // EVP_EncryptFinal_ex has run.
  const bool ok = ctx &&
                  EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key->data(), nonce.data()) == 1 &&
                  EVP_EncryptUpdate(ctx.get(), out + kNonceSize, &length,
                                    reinterpret_cast<const unsigned char*>(password.data()),
                                    static_cast<int>(password.size())) == 1 &&
                  EVP_EncryptFinal_ex(ctx.get(), out + kNonceSize + length, &final_length) == 1 &&
                  EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize),
                                      out + kNonceSize + password.size()) == 1;
  if (!ok) return base::Error{"the password could not be encrypted"};
  return std::string(kPrefix) + base64_encode(sealed);
}

// Gives nullopt for each kind of failure, without telling them apart. It only reads the key and
// never makes one, as a new key could not open an old line.
std::optional<std::string> unprotect_password(const fs::path& store_folder, std::string_view line) {
  if (!line.starts_with(kPrefix)) return std::nullopt;
  const auto sealed = base64_decode(line.substr(kPrefix.size()));
  // This check keeps the subtraction for cipher_size from wrapping around. An empty password seals
  // to exactly 28 bytes and passes.
  if (!sealed || sealed->size() < kNonceSize + kTagSize) return std::nullopt;
  auto key = read_key(store_folder / kKeyFileName);
  if (!key) return std::nullopt;

  const auto* in = reinterpret_cast<const unsigned char*>(sealed->data());
  const std::size_t cipher_size = sealed->size() - kNonceSize - kTagSize;
  std::string password(cipher_size, '\0');
  auto* out = reinterpret_cast<unsigned char*>(password.data());
  std::array<unsigned char, kTagSize> tag;
  std::copy(in + kNonceSize + cipher_size, in + sealed->size(), tag.begin());
  CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int length = 0;
  int final_length = 0;
  // EVP_DecryptFinal_ex compares the tag, so the tag has to be set before it. Until it succeeds,
  // the bytes in password are unverified and must not leave this function.
  const bool ok =
      ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key->data(), in) == 1 &&
      EVP_DecryptUpdate(ctx.get(), out, &length, in + kNonceSize, static_cast<int>(cipher_size)) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) == 1 &&
      EVP_DecryptFinal_ex(ctx.get(), out + length, &final_length) == 1;
  if (!ok || !base::is_valid_utf8(password)) return std::nullopt;
  return password;
}

}  // namespace qlm::app

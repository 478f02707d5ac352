// Password protection without an operating-system facility: AES-256-GCM under a random per-user
// key file that only the user can read.
#include "prefs/password_protection.hpp"

#include "base/log.hpp"
#include "base/utf8.hpp"
#include "prefs/base64.hpp"
#include "prefs/private_files.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <system_error>

namespace qlm::app {
namespace fs = std::filesystem;

namespace {

// Marks the lines sealed here; unprotect_password turns down a line without it before any
// decoding.
constexpr std::string_view kPrefix = "aes256gcm:";
constexpr std::string_view kKeyFileName = "store.key";
constexpr std::size_t kKeySize = 32;
// The nonce length GCM takes by default in OpenSSL, so neither side sets one.
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;

using Key = std::array<unsigned char, kKeySize>;
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Reads an existing key and never makes one. The file must hold exactly 32 raw bytes.
base::Result<Key> read_key(const fs::path& key_path) {
  const auto bytes = read_whole_file(key_path);
  if (!bytes) return base::Error{key_path.string() + ": cannot be read"};
  if (bytes->size() != kKeySize)
    return base::Error{key_path.string() + ": not a key of " + std::to_string(kKeySize) + " bytes"};
  Key key;
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return key;
}

// The rename (or link) reaches the disk only with the folder's entry.
void flush_folder(const fs::path& folder) {
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

// The store's key, made from the system's random generator when there is none yet. It is
// written under a temporary name and flushed before it takes its own name, so a crash never
// leaves a part of a key behind; a key file of another length (left by an older client) is
// replaced, which loses only the passwords sealed with it.
base::Result<Key> read_or_make_key(const fs::path& store_folder) {
  const fs::path key_path = store_folder / kKeyFileName;
  std::error_code error;
  bool replace = false;
  // A failed look counts as no file; the link further down still refuses to take the place of one
  // that exists.
  if (fs::exists(key_path, error)) {
    const auto bytes = read_whole_file(key_path);
    if (!bytes) return base::Error{key_path.string() + ": cannot be read"};
    if (bytes->size() == kKeySize) return read_key(key_path);
    base::log("quillmoor::login::store")
        .warn("{}: not a key of {} bytes; a new key replaces it (saved passwords must be entered again)",
              key_path.string(), kKeySize);
    replace = true;
  }

  Key key;
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1)
    return base::Error{"no random bytes for the key"};
  const std::string_view bytes(reinterpret_cast<const char*>(key.data()), key.size());
  fs::path temporary = key_path;
  // The process id keeps two clients starting together from writing the same temporary file.
  temporary += fmt::format(".tmp-{}", ::getpid());
  if (replace) {
    // The rename takes the place of the unusable file, which a link would refuse. After a failure
    // the temporary file may hold key bytes, so it is removed.
    if (auto replaced = replace_private_file(key_path, temporary, bytes); !replaced) {
      fs::remove(temporary, error);
      return base::Error{key_path.string() + ": " + replaced.error().text};
    }
    return key;
  }
  if (auto written = write_private_file(temporary, bytes, /*must_be_new=*/false); !written) {
    fs::remove(temporary, error);
    return base::Error{key_path.string() + ": " + written.error().text};
  }
  // The key takes its name only when none exists yet: another client that made one first wins.
  const int linked = ::link(temporary.c_str(), key_path.c_str()) == 0 ? 0 : errno;
  // errno was saved above because this call may change it. After a successful link the file has
  // two names and only the temporary one goes.
  fs::remove(temporary, error);
  // The key made here is dropped for the one on disk: lines sealed with the dropped one could not
  // be opened later.
  if (linked == EEXIST) return read_key(key_path);
  if (linked != 0) return base::Error{key_path.string() + ": " + std::generic_category().message(linked)};
  flush_folder(store_folder);
  return key;
}

}  // namespace

base::Result<std::string> protect_password(const fs::path& store_folder, std::string_view password) {
  auto key = read_or_make_key(store_folder);
  if (!key) return key.take_error();

  // A fresh nonce for each call, as GCM must not use one twice under the same key. It also gives
  // the same password a different line each time.
  std::array<unsigned char, kNonceSize> nonce;
  if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1)
    return base::Error{"no random bytes for the nonce"};

  // Nonce, cipher text and tag in that order; GCM's cipher text is as long as the password. Five
  // bytes give 12 + 5 + 16 = 33 bytes, 44 characters in Base64 and 54 with the prefix.
  std::string sealed(kNonceSize + password.size() + kTagSize, '\0');
  auto* out = reinterpret_cast<unsigned char*>(sealed.data());
  std::copy(nonce.begin(), nonce.end(), out);
  CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int length = 0;
  int final_length = 0;
  // The chain stops at the first failed call. The tag can be fetched only after the final call,
  // which adds no bytes in GCM.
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

std::optional<std::string> unprotect_password(const fs::path& store_folder, std::string_view line) {
  if (!line.starts_with(kPrefix)) return std::nullopt;
  const auto sealed = base64_decode(line.substr(kPrefix.size()));
  // A sealed password takes at least 28 bytes; without this test the subtraction for cipher_size
  // could wrap around.
  if (!sealed || sealed->size() < kNonceSize + kTagSize) return std::nullopt;
  // A missing key is not made here, as a new one could not open this line.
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
  // The tag must be set before the final call, which compares it. The update has already filled in
  // the password by then, so its bytes count only once the whole chain succeeds.
  const bool ok =
      ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key->data(), in) == 1 &&
      EVP_DecryptUpdate(ctx.get(), out, &length, in + kNonceSize, static_cast<int>(cipher_size)) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) == 1 &&
      EVP_DecryptFinal_ex(ctx.get(), out + length, &final_length) == 1;
  if (!ok || !base::is_valid_utf8(password)) return std::nullopt;
  return password;
}

}  // namespace qlm::app

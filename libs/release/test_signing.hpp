#pragma once
// Release signing for tests: an Ed25519 key pair made at run time and gzip compression, so that
// tests publish releases the way the release service does. Linked only into tests; no key made
// here can reach a program.

#include <string>
#include <string_view>

namespace qlm::release::testing {

class TestReleaseKey {
 public:
  TestReleaseKey();  // a fresh random key pair
  // The key pair of a PEM file holding an Ed25519 private key, such as the build's demo key.
  explicit TestReleaseKey(const std::string& private_key_pem_path);
  ~TestReleaseKey();
  TestReleaseKey(const TestReleaseKey&) = delete;
  TestReleaseKey& operator=(const TestReleaseKey&) = delete;

  // The public key as 64 hexadecimal digits.
  const std::string& public_key_hex() const { return public_hex_; }
  // The signature of `message` as 128 lowercase hexadecimal digits.
  std::string sign_hex(std::string_view message) const;

 private:
  void* key_;  // EVP_PKEY
  std::string public_hex_;
};

// `content` as one gzip member.
std::string gzip(std::string_view content);

}  // namespace qlm::release::testing

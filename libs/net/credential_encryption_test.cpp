/*
 * Checks login field encryption by a round trip: a key pair made at run time encrypts through its
 * public PEM, and the private half decrypts the result. The expected sizes all follow from the
 * 1024-bit key, whose blocks are 128 bytes. The last test uses the embedded key instead and
 * accepts a build with or without one.
 */
#include "net/credential_encryption.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <vector>

using namespace qlm;

namespace {

// A 1024-bit key pair made for the run; the public half as PEM, the private half to decrypt.
struct TestKey {
  // Initialised before the constructor body runs, which writes the public half of this pair out as
  // PEM. The struct owns the pair and frees it in its destructor.
  EVP_PKEY* pair = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(1024));
  std::string public_pem;
  TestKey() {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, pair);
    char* data = nullptr;
    // `data` points into the BIO's own buffer, so the text has to be copied before BIO_free.
    const long n = BIO_get_mem_data(bio, &data);
    public_pem.assign(data, static_cast<size_t>(n));
    BIO_free(bio);
  }
  ~TestKey() { EVP_PKEY_free(pair); }

  // Undoes both steps, Base64 and then RSA with the same padding. A failed decryption returns a
  // marker text that equals none of the plain texts used here, so the caller's comparison fails.
  std::string decrypt(const std::string& base64) const {
    std::vector<unsigned char> cipher(base64.size());
    const int n = EVP_DecodeBlock(cipher.data(), reinterpret_cast<const unsigned char*>(base64.data()),
                                  static_cast<int>(base64.size()));
    cipher.resize(128);  // DecodeBlock counts the padding as zero bytes
    EXPECT_GE(n, 128);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(pair, nullptr);
    EVP_PKEY_decrypt_init(ctx);
    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
    std::string plain(128, '\0');
    size_t size = plain.size();
    const bool ok = EVP_PKEY_decrypt(ctx, reinterpret_cast<unsigned char*>(plain.data()), &size, cipher.data(),
                                     cipher.size()) == 1;
    EVP_PKEY_CTX_free(ctx);
    plain.resize(ok ? size : 0);
    return ok ? plain : "<decryption failed>";
  }
};

// The pair is generated on first use and then shared by the tests, as making an RSA key is slow.
const TestKey& test_key() {
  static const TestKey key;
  return key;
}

std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

}  // namespace

// The key text here could not be parsed, so success shows that the empty input is answered first;
// the one-argument call likewise succeeds even in a build without a key.
TEST(CredentialEncryption, EmptyTextStaysEmptyWithoutTouchingTheKey) {
  const auto out = net::encrypt_login_field("", "not a key");
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, "");
  EXPECT_EQ(*net::encrypt_login_field(""), "");
}

TEST(CredentialEncryption, EncryptsUpToOneBlockThatTheServerKeyDecrypts) {
  // The last two texts both fill the block exactly: 117 single bytes, and 58 two-byte letters plus
  // one, 58 * 2 + 1 = 117. The limit counts bytes, not characters.
  for (const std::string& plain : {std::string("a"), std::string("guest-4f9a@example.com"), std::string(117, 'x'),
                                   repeat("é", 58) + "!"}) {
    SCOPED_TRACE(plain.size());
    const auto out = net::encrypt_login_field(plain, test_key().public_pem);
    ASSERT_TRUE(out) << out.error().text;
    // 128 bytes make 42 full groups of three and a last one of two bytes, hence 43 * 4 = 172
    // characters ending in a single '='.
    EXPECT_EQ(out->size(), 172u);
    EXPECT_EQ(out->back(), '=');
    EXPECT_EQ(out->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    EXPECT_EQ(test_key().decrypt(*out), plain);
  }
}

// The random padding makes equal texts encrypt differently, so equal passwords cannot be told from
// their encrypted form.
TEST(CredentialEncryption, TwoEncryptionsOfOneTextDiffer) {
  const auto first = net::encrypt_login_field("password", test_key().public_pem);
  const auto second = net::encrypt_login_field("password", test_key().public_pem);
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
}

TEST(CredentialEncryption, TextsLongerThanOneBlockAndBadKeysAreErrors) {
  // Both are 118 bytes, one over the limit, although the second has only 59 letters.
  for (const std::string& plain : {std::string(118, 'x'), repeat("é", 59)}) {
    const auto out = net::encrypt_login_field(plain, test_key().public_pem);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().text, "a sign-in field of 118 bytes is too long to encrypt (at most 117)");
  }
  const auto bad = net::encrypt_login_field("x", "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text, "the game server key is not a PEM RSA public key");
}

TEST(CredentialEncryption, TheBuiltInKeyEncryptsOrTheBuildSaysItHasNone) {
  const auto out = net::encrypt_login_field("secret");
  if (!net::built_in_game_public_key().empty()) {
    EXPECT_TRUE(out) << out.error().text;
    return;
  }
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().text, "this build has no game server key, so it cannot enter a world");
}

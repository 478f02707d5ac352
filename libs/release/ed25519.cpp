#include "release/ed25519.hpp"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <string>

namespace qlm::release {
namespace {

struct BnCtxFree {
  void operator()(BN_CTX* context) const { BN_CTX_free(context); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// The most recent OpenSSL error of this thread as a text (the queue is cleared).
std::string openssl_reason(std::string_view fallback) {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return std::string(fallback);
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

// RFC 8032 section 5.1.3: the encoding is y (little-endian, below p) and the sign of x, and
// x² = (y² - 1) / (d·y² + 1) must have a square root mod p (x = 0 only with sign 0).
// OpenSSL accepts any 32 bytes as a key and only fails later, so the point is checked here.
base::Status check_curve_point(std::span<const uint8_t, 32> encoded) {
  std::array<unsigned char, 32> big_endian;
  std::reverse_copy(encoded.begin(), encoded.end(), big_endian.begin());
  const bool x_sign = (big_endian[0] & 0x80) != 0;
  big_endian[0] &= 0x7F;

  std::unique_ptr<BN_CTX, BnCtxFree> owner(BN_CTX_new());
  BN_CTX* ctx = owner.get();
  if (ctx == nullptr) return base::Error{openssl_reason("out of memory")};
  BN_CTX_start(ctx);
  BIGNUM* p = BN_CTX_get(ctx);
  BIGNUM* d = BN_CTX_get(ctx);
  BIGNUM* y = BN_CTX_get(ctx);
  BIGNUM* yy = BN_CTX_get(ctx);
  BIGNUM* u = BN_CTX_get(ctx);
  BIGNUM* v = BN_CTX_get(ctx);
  BIGNUM* x2 = BN_CTX_get(ctx);
  BIGNUM* exponent = BN_CTX_get(ctx);
  BIGNUM* legendre = BN_CTX_get(ctx);
  BIGNUM* scratch = BN_CTX_get(ctx);
  struct End {
    BN_CTX* ctx;
    ~End() { BN_CTX_end(ctx); }
  } end{ctx};
  if (scratch == nullptr) return base::Error{openssl_reason("out of memory")};

  bool ok = BN_set_word(p, 1) && BN_lshift(p, p, 255) && BN_sub_word(p, 19);  // p = 2^255 - 19
  // d = -121665 / 121666 mod p
  ok = ok && BN_set_word(scratch, 121666) && BN_mod_inverse(d, scratch, p, ctx) != nullptr &&
       BN_mul_word(d, 121665) && BN_mod(d, d, p, ctx) && BN_sub(d, p, d);
  ok = ok && BN_bin2bn(big_endian.data(), static_cast<int>(big_endian.size()), y) != nullptr;
  if (!ok) return base::Error{openssl_reason("arithmetic failure")};
  if (BN_cmp(y, p) >= 0) return base::Error{"the public key's y coordinate is not below the field prime"};

  ok = BN_mod_sqr(yy, y, p, ctx) && BN_sub(u, yy, BN_value_one()) && BN_nnmod(u, u, p, ctx) &&
       BN_mod_mul(v, d, yy, p, ctx) && BN_add_word(v, 1) && BN_nnmod(v, v, p, ctx) &&
       BN_mod_inverse(scratch, v, p, ctx) != nullptr && BN_mod_mul(x2, u, scratch, p, ctx);
  if (!ok) return base::Error{openssl_reason("arithmetic failure")};
  if (BN_is_zero(x2)) {
    if (x_sign) return base::Error{"the public key encodes x = 0 with a negative sign"};
    return {};
  }
  // Euler's criterion: x² is a square mod p when x²^((p-1)/2) = 1.
  ok = BN_sub(exponent, p, BN_value_one()) && BN_rshift1(exponent, exponent) &&
       BN_mod_exp(legendre, x2, exponent, p, ctx);
  if (!ok) return base::Error{openssl_reason("arithmetic failure")};
  if (!BN_is_one(legendre)) return base::Error{"the public key is not a point of the curve"};
  return {};
}

}  // namespace

void Ed25519PublicKey::Free::operator()(evp_pkey_st* key) const { EVP_PKEY_free(key); }

base::Result<Ed25519PublicKey> Ed25519PublicKey::decode(std::span<const uint8_t, 32> encoded) {
  if (base::Status point = check_curve_point(encoded); !point) return point.take_error();
  EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, encoded.data(), encoded.size());
  if (key == nullptr) return base::Error{openssl_reason("the key was refused")};
  return Ed25519PublicKey(key);
}

bool Ed25519PublicKey::verify(std::span<const uint8_t, 64> signature, std::string_view message) const {
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> context(EVP_MD_CTX_new());
  const bool verified =
      context != nullptr && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key_.get()) == 1 &&
      EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  ERR_clear_error();  // a failed check leaves its reason on the queue; the caller has its own text
  return verified;
}

}  // namespace qlm::release

/*
 * Makes a throwaway certificate authority and a server certificate signed by it, then writes both
 * certificates and the server's key as PEM files. make_test_certificates drives the helpers in a
 * fixed order: keys, authority, server certificate, files. Each certificate gets its issuer and
 * extensions before it is signed, because the signature covers them. OpenSSL objects are held by
 * owning pointers, so an early return frees them.
 */
#include "testpeer/test_certificates.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

#include "net/ip_address.hpp"

namespace qlm::testpeer {
namespace {

using base::Error;

struct Freer {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509* p) const { X509_free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Freer>;
using CertPtr = std::unique_ptr<X509, Freer>;

// Reports the oldest queued OpenSSL error and clears the rest, so that leftovers do not turn up in
// a later message.
Error openssl_failure(const std::string& what) {
  char buf[256];
  ERR_error_string_n(ERR_get_error(), buf, sizeof buf);
  ERR_clear_error();
  return Error{what + ": " + buf};
}

// The context supplies the keys that some values refer to: "hash" is worked out from the subject's
// public key, and "keyid:always" copies the issuer's key identifier. X509_add_ext stores a copy,
// so ext is freed here either way.
bool add_extension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (!ext) return false;
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// A certificate valid from an hour ago for a day, with a random serial and the given subject.
CertPtr new_certificate(EVP_PKEY* key, const std::string& common_name) {
  CertPtr cert(X509_new());
  // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  unsigned char serial[16];
  RAND_bytes(serial, sizeof serial);
  // With the top bit clear, the encoded serial needs no leading zero byte and fits in 16 bytes.
  serial[0] &= 0x7F;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
  X509_NAME* subject = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1, 0);
  X509_set_pubkey(cert.get(), key);
  return cert;
}

// Writes the certificate if there is one, otherwise the key, unencrypted. The result of fclose
// counts too, since buffered bytes may fail to reach the disk only then.
bool write_pem(const std::filesystem::path& path, X509* cert, EVP_PKEY* key) {
#ifdef _WIN32
  std::FILE* f = _wfopen(path.c_str(), L"wb");
#else
  std::FILE* f = std::fopen(path.c_str(), "wb");
#endif
  if (!f) return false;
  const bool ok = cert ? PEM_write_X509(f, cert) == 1
                       : PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

base::Result<TestCertificates> make_test_certificates(const std::filesystem::path& folder,
                                                      const std::vector<std::string>& host_names,
                                                      const std::string& name) {
  KeyPtr ca_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  KeyPtr server_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  if (!ca_key || !server_key) return openssl_failure("key generation");

  CertPtr ca = new_certificate(ca_key.get(), name + " test authority");
  // The authority is its own issuer. Its subject key identifier, added below, must exist before
  // the server certificate can refer to it.
  X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
  if (!add_extension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE") ||
      !add_extension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign") ||
      !add_extension(ca.get(), ca.get(), NID_subject_key_identifier, "hash") ||
      X509_sign(ca.get(), ca_key.get(), EVP_sha256()) == 0) {
    return openssl_failure("authority certificate");
  }

  CertPtr server = new_certificate(server_key.get(), host_names.empty() ? name : host_names.front());
  X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get()));
  std::string alt_names;
  for (const auto& host : host_names) {
    if (!alt_names.empty()) alt_names += ",";
    alt_names += (net::parse_ip_address(host) ? "IP:" : "DNS:") + host;
  }
  if ((!alt_names.empty() && !add_extension(server.get(), ca.get(), NID_subject_alt_name, alt_names)) ||
      !add_extension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE") ||
      !add_extension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth") ||
      !add_extension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always") ||
      X509_sign(server.get(), ca_key.get(), EVP_sha256()) == 0) {
    return openssl_failure("server certificate");
  }

  // The authority's key is not written and is freed on return, so no further certificate can be
  // signed with it afterwards.
  TestCertificates files{folder / (name + "-ca.pem"), folder / (name + "-cert.pem"), folder / (name + "-key.pem")};
  if (!write_pem(files.ca_file, ca.get(), nullptr) || !write_pem(files.cert_file, server.get(), nullptr) ||
      !write_pem(files.key_file, nullptr, server_key.get())) {
    return Error{"cannot write the test certificates to " + folder.string()};
  }
  return files;
}

}  // namespace qlm::testpeer

/*
 * Builds the store of trusted root certificates and applies it to client contexts.
 * build_tls_client_config fills a new store from the embedded bundle, then from an optional PEM
 * file, and hands it to a TlsClientConfig, which owns it from then on. Trouble with the extra file
 * is logged and costs only the certificates concerned, so a configuration always results.
 * tls_client_config wraps this in a process-wide instance that is built once. OpenSSL's error
 * queue belongs to the thread and is cleared around each reading step, so that an old entry is not
 * taken for a new failure.
 */
#include "net/tls_config.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/log.hpp"
#include "base/utf8.hpp"
#include "net/embedded_data.hpp"

namespace qlm::net {
namespace {

spdlog::logger& tls_log() { return base::log("qlm_net::tls"); }

// The most recent OpenSSL error as text, clearing the queue.
std::string openssl_error_text(const char* fallback) {
  const unsigned long code = ERR_peek_last_error();
  ERR_clear_error();
  if (code == 0) return fallback;
  const char* reason = ERR_reason_error_string(code);
  return reason ? std::string(reason) : fmt::format("OpenSSL error {:#x}", code);
}

std::size_t add_built_in_roots(X509_STORE* store) {
  const std::string_view bundle =
      embedded::as_text(embedded::public_roots, embedded::public_roots_size);
  BIO* bio = BIO_new_mem_buf(bundle.data(), static_cast<int>(bundle.size()));
  std::size_t added = 0;
  while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    // The store takes a reference of its own, so the certificate is freed here whether or not it
    // was added.
    if (X509_STORE_add_cert(store, cert) == 1) ++added;
    X509_free(cert);
  }
  ERR_clear_error();  // the end of the bundle reads as "no start line"
  BIO_free(bio);
  return added;
}

bool is_end_of_sections(unsigned long code) {
  return ERR_GET_LIB(code) == ERR_LIB_PEM && ERR_GET_REASON(code) == PEM_R_NO_START_LINE;
}

// Adds every CERTIFICATE section of the file; other sections are skipped silently, bad ones
// cost a warning each. Returns the number added.
std::size_t add_certificates_from(X509_STORE* store, const std::string& path) {
  const std::string shown = base::escape_for_log(path);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    tls_log().warn("tls: {}: {}", shown, std::strerror(errno));
    return 0;
  }
  struct stat info {};
  // On POSIX systems a folder can be opened for reading and fails only at the first read; checking
  // the type here gives a clear message instead.
  const int stat_error = fstat(fileno(file), &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
  if (stat_error != 0) {
    tls_log().warn("tls: {}: {}", shown, std::strerror(stat_error));
    std::fclose(file);
    return 0;
  }
  // BIO_CLOSE hands the file over: BIO_free closes it below, and a separate fclose would close it
  // twice.
  BIO* bio = BIO_new_fp(file, BIO_CLOSE);
  std::size_t added = 0;
  for (;;) {
    // Starts each round with an empty queue, so the code looked at after a failed read comes from
    // that read.
    ERR_clear_error();
    const long position = BIO_tell(bio);
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long length = 0;
    if (PEM_read_bio(bio, &name, &header, &data, &length) == 1) {
      if (std::strcmp(name, "CERTIFICATE") == 0) {
        // d2i_X509 moves the pointer it is given past the bytes it parsed. It gets a copy, because
        // `data` must still point at the start of the block to be freed.
        const unsigned char* cursor = data;
        X509* cert = d2i_X509(nullptr, &cursor, length);
        if (cert && X509_STORE_add_cert(store, cert) == 1) {
          ++added;
          tls_log().info("tls: trusting a certificate from {}", shown);
        } else {
          tls_log().warn("tls: {}: {}", shown, openssl_error_text("not a usable certificate"));
        }
        X509_free(cert);
      }
      OPENSSL_free(name);
      OPENSSL_free(header);
      OPENSSL_free(data);
      continue;
    }
    const unsigned long code = ERR_peek_last_error();
    // A failed read of the file itself ends the loop, as there is no later section to resume from.
    if (ERR_GET_LIB(code) == ERR_LIB_SYS || std::ferror(file)) {
      tls_log().warn("tls: {}: {}", shown, std::strerror(errno ? errno : EIO));
      break;
    }
    // The normal way out, reached when no further section starts; a file without any PEM section
    // ends here too, without a warning.
    if (is_end_of_sections(code)) break;
    tls_log().warn("tls: {}: {}", shown, openssl_error_text("unreadable PEM section"));
    // A bad section has been read past; stop only if nothing moved, so reading always ends.
    if (BIO_eof(bio) || BIO_tell(bio) == position) break;
  }
  ERR_clear_error();
  BIO_free(bio);
  return added;
}

}  // namespace

TlsClientConfig::TlsClientConfig(x509_store_st* store, std::size_t anchor_count)
    : store_(store), anchor_count_(anchor_count) {}

// Drops this object's reference only. A context set up by configure() holds another, so it may
// outlive the configuration.
TlsClientConfig::~TlsClientConfig() { X509_STORE_free(store_); }

void TlsClientConfig::configure(ssl_ctx_st* context) const {
  if (SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) != 1 ||
      SSL_CTX_set_max_proto_version(context, TLS1_3_VERSION) != 1) {
    std::fputs("TLS versions\n", stderr);
    std::abort();
  }
  // The set1 form adds a reference. The plain setter would take over the one held here, and the
  // store would be freed once too often.
  SSL_CTX_set1_cert_store(context, store_);
  // With SSL_VERIFY_PEER on a client, the handshake fails if the server's chain does not verify;
  // the null callback leaves OpenSSL's verdict unchanged.
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
}

std::shared_ptr<const TlsClientConfig> build_tls_client_config(const std::optional<std::string>& ca_file) {
  X509_STORE* store = X509_STORE_new();
  std::size_t anchors = add_built_in_roots(store);
  if (ca_file) anchors += add_certificates_from(store, *ca_file);
  return std::make_shared<const TlsClientConfig>(store, anchors);
}

std::shared_ptr<const TlsClientConfig> tls_client_config() {
  static std::once_flag once;
  static std::shared_ptr<const TlsClientConfig> shared;
  std::call_once(once, [] {
    // Read inside the one-time block, so later changes to the variable have no effect. A variable
    // set to an empty text still counts as a file name and ends in a warning.
    const char* ca = std::getenv("QLM_CA");
    shared = build_tls_client_config(ca ? std::optional<std::string>(ca) : std::nullopt);
  });
  return shared;
}

// Fills a throwaway store just to count what it accepts, and keeps the number for later calls.
std::size_t built_in_anchor_count() {
  static const std::size_t count = [] {
    X509_STORE* store = X509_STORE_new();
    const std::size_t n = add_built_in_roots(store);
    X509_STORE_free(store);
    return n;
  }();
  return count;
}

}  // namespace qlm::net

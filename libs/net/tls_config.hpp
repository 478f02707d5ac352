#pragma once
// The one TLS client configuration of the process: the built-in public roots plus every
// certificate of the PEM file named by QLM_CA, TLS 1.2 and 1.3, no client certificate. It is
// built once, on first use from any thread, and then shared read-only by the HTTP client
// (libcurl, through its SSL_CTX hook) and the WebSocket connections (an SSL_CTX of their own).

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

// OpenSSL's own type names, declared here so that this header needs no OpenSSL include.
struct x509_store_st;
struct ssl_ctx_st;

namespace qlm::net {

class TlsClientConfig {
 public:
  TlsClientConfig(x509_store_st* store, std::size_t anchor_count);
  ~TlsClientConfig();
  TlsClientConfig(const TlsClientConfig&) = delete;
  TlsClientConfig& operator=(const TlsClientConfig&) = delete;

  // The trust store; never modified after building.
  x509_store_st* trust_store() const { return store_; }
  // Number of trust anchors in the store (built-in plus added).
  std::size_t anchor_count() const { return anchor_count_; }

  // Sets up a client context: protocol versions TLS 1.2 to 1.3, peer verification against the
  // shared trust store (the context takes a reference of its own). Host-name checking is the
  // caller's (curl does it; a WebSocket connection sets SSL_set1_host).
  void configure(ssl_ctx_st* context) const;

 private:
  x509_store_st* store_;
  std::size_t anchor_count_;
};

// The shared configuration, built on the first call with the QLM_CA of that moment.
std::shared_ptr<const TlsClientConfig> tls_client_config();

// Builds a configuration afresh: the built-in roots, then the certificates of `ca_file` when
// given (an empty path counts as given). Logs under `qlm_net::tls`. For tests and for
// tls_client_config.
std::shared_ptr<const TlsClientConfig> build_tls_client_config(const std::optional<std::string>& ca_file);

// Number of certificates in the built-in bundle.
std::size_t built_in_anchor_count();

}  // namespace qlm::net

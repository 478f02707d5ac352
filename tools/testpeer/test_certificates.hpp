#pragma once
// Certificates made at run time for TLS tests: a certificate authority of its own and a server
// certificate for the given host names (DNS names or IP addresses), written as PEM files.

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace qlm::testpeer {

struct TestCertificates {
  std::filesystem::path ca_file;    // the authority's certificate, to be trusted by clients
  std::filesystem::path cert_file;  // the server's certificate
  std::filesystem::path key_file;   // the server's private key
};

// Writes "<name>-ca.pem", "<name>-cert.pem" and "<name>-key.pem" into `folder`.
base::Result<TestCertificates> make_test_certificates(const std::filesystem::path& folder,
                                                      const std::vector<std::string>& host_names,
                                                      const std::string& name = "test");

}  // namespace qlm::testpeer

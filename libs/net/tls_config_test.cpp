/*
 * Checks which certificates a built configuration trusts and what it logs while reading them. The
 * tests write PEM files into a temporary folder, build a configuration from them, and compare the
 * anchor count, the captured log lines and the verdict of a real OpenSSL verification. Where log
 * lines are counted, a CapturedLog must be set up before the build, because it redirects the
 * logging that the build writes to. The last test covers the shared instance instead, asking for
 * it from several threads at once.
 */
#include "net/tls_config.hpp"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <spdlog/sinks/ostream_sink.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "base/log.hpp"
#include "testpeer/temp_folder.hpp"
#include "testpeer/test_certificates.hpp"

using namespace qlm;
using testpeer::TempFolder;

namespace {

// Points the program's logging at a string, at level "info", so that both the trust notices and
// the warnings are caught. The sink writes through a reference to `out`, so the object has to be
// alive while the tested code logs.
struct CapturedLog {
  std::ostringstream out;
  CapturedLog() { base::init_logging({"info", "never", std::make_shared<spdlog::sinks::ostream_sink_mt>(out)}); }
  size_t count(const std::string& needle) const {
    const std::string text = out.str();
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
  }
};

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Whether the store accepts the server certificate in `cert_file` as a chain end.
bool verifies(const net::TlsClientConfig& config, const std::filesystem::path& cert_file) {
  const std::string pem = read_file(cert_file);
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  // The last argument would hold intermediate certificates. With none given, the issuer has to be
  // found in the store itself.
  X509_STORE_CTX_init(ctx, config.trust_store(), cert, nullptr);
  const bool ok = X509_verify_cert(ctx) == 1;
  X509_STORE_CTX_free(ctx);
  X509_free(cert);
  return ok;
}

}  // namespace

TEST(TlsClientConfig, WithoutAnExtraFileTrustsExactlyTheBuiltInRootsQuietly) {
  CapturedLog log;
  const auto config = net::build_tls_client_config(std::nullopt);
  // Counted apart from the program: the certificates of the bundle it was built from, and the
  // certificates the store really holds.
  const std::string bundle = read_file(QLM_PUBLIC_ROOTS_FILE);
  const std::string begin = "-----BEGIN CERTIFICATE-----";
  size_t in_bundle = 0;
  for (size_t at = bundle.find(begin); at != std::string::npos; at = bundle.find(begin, at + 1)) ++in_bundle;
  size_t in_store = 0;
  // The list is borrowed from the store and must not be freed. It can hold revocation lists as
  // well, hence the type check in the loop.
  STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(config->trust_store());
  for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i) {
    if (X509_OBJECT_get_type(sk_X509_OBJECT_value(objects, i)) == X509_LU_X509) ++in_store;
  }
  // Guards the comparisons below: with an unreadable bundle file the expected count would be 0 and
  // prove nothing.
  EXPECT_GT(in_bundle, 100u);
  EXPECT_EQ(in_store, in_bundle);
  EXPECT_EQ(config->anchor_count(), in_bundle);
  EXPECT_EQ(net::built_in_anchor_count(), in_bundle);
  // A root of the bundle is trusted as it stands.
  TempFolder folder;
  const size_t first = bundle.find(begin);
  const std::string end = "-----END CERTIFICATE-----";
  // Cuts out the first section, from its begin line through the end marker, and writes it as a
  // file of its own.
  std::ofstream(folder / "root.pem") << bundle.substr(first, bundle.find(end, first) + end.size() - first) << "\n";
  EXPECT_TRUE(verifies(*config, folder / "root.pem"));
  // Built-in roots are added without a log line; only certificates from an extra file are
  // announced.
  EXPECT_EQ(log.out.str(), "");
}

TEST(TlsClientConfig, AddsEveryCertificateOfTheFileAndSkipsOtherSections) {
  TempFolder folder;
  auto a = testpeer::make_test_certificates(folder.path(), {"a.test"}, "a");
  auto b = testpeer::make_test_certificates(folder.path(), {"b.test"}, "b");
  auto stranger = testpeer::make_test_certificates(folder.path(), {"c.test"}, "c");
  ASSERT_TRUE(a && b && stranger);
  const auto bundle = folder / "bundle.pem";
  // The private key stands between the two certificates, so finding both shows that a section of
  // another kind is stepped over and does not end the reading.
  std::ofstream(bundle) << read_file(a->ca_file) << read_file(a->key_file) << read_file(b->ca_file);

  CapturedLog log;
  const auto config = net::build_tls_client_config(bundle.string());
  EXPECT_EQ(
      log.count("qlm_net::tls: tls: trusting a certificate from " + base::escape_for_log(bundle.string())),
      2u);
  EXPECT_EQ(log.count("warning "), 0u) << log.out.str();
  EXPECT_EQ(config->anchor_count(), net::built_in_anchor_count() + 2);
  EXPECT_TRUE(verifies(*config, a->cert_file));
  EXPECT_TRUE(verifies(*config, b->cert_file));
  EXPECT_FALSE(verifies(*config, stranger->cert_file));
  // The same certificate fails without the file, so the trust seen above came from the file and
  // not from the built-in roots.
  EXPECT_FALSE(verifies(*net::build_tls_client_config(std::nullopt), a->cert_file));
}

TEST(TlsClientConfig, BadFilesCostAWarningAndLeaveTheRestInPlace) {
  TempFolder folder;
  auto good = testpeer::make_test_certificates(folder.path(), {"a.test"}, "good");
  ASSERT_TRUE(good);
  const std::string good_pem = read_file(good->ca_file);
  std::string bad_base64 = good_pem;
  // The first line break ends the begin line, so 5 places on is the fifth character of the encoded
  // data. An asterisk is not in the base64 alphabet.
  bad_base64[bad_base64.find('\n') + 5] = '*';
  const std::string no_end_line = good_pem.substr(0, good_pem.find("-----END"));
  // The PEM framing and base64 are sound here, so the section is read and fails only when it is
  // parsed as a certificate. That takes a different path through the reader than the damaged
  // base64 does.
  const std::string not_a_certificate =
      "-----BEGIN CERTIFICATE-----\nAAECAwQFBgcICQ==\n-----END CERTIFICATE-----\n";
  struct Case {
    const char* name;
    std::string content;  // empty with `missing`: no file at all
    bool missing;
    size_t added;
  } cases[] = {
      {"missing file", "", true, 0},
      {"damaged base64", bad_base64, false, 0},
      {"not a certificate", not_a_certificate, false, 0},
      {"missing end line", no_end_line, false, 0},
      {"damaged then good", not_a_certificate + good_pem, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = folder / (std::string(c.name) + ".pem");
    if (!c.missing) std::ofstream(path) << c.content;
    CapturedLog log;
    const auto config = net::build_tls_client_config(path.string());
    // Exactly one warning per case: reaching the end of the file after a bad section must not add
    // a second.
    EXPECT_EQ(log.count("warning "), 1u) << log.out.str();
    EXPECT_EQ(log.count("qlm_net::tls: tls: " + base::escape_for_log(path.string()) + ": "), 1u)
        << log.out.str();
    EXPECT_EQ(config->anchor_count(), net::built_in_anchor_count() + c.added);
    // The good certificate is trusted just in the case where something was added, so a section
    // counted as bad has not entered the store.
    EXPECT_EQ(verifies(*config, good->cert_file), c.added > 0);
  }
}

TEST(TlsClientConfig, AFolderInPlaceOfTheFileEndsTheReadingWithAWarning) {
  TempFolder folder;
  CapturedLog log;
  const auto config = net::build_tls_client_config(folder.path().string());
  // Depending on the platform the folder is refused when it is opened or by the check after that;
  // both ways warn, and the built-in roots stay.
  EXPECT_GE(log.count("warning "), 1u);
  EXPECT_EQ(config->anchor_count(), net::built_in_anchor_count());
}

TEST(TlsClientConfig, SharedConfigurationIsBuiltOnceForAllThreads) {
  std::vector<std::shared_ptr<const net::TlsClientConfig>> seen(8);
  std::vector<std::thread> threads;
  // Each thread writes to its own element of a vector sized beforehand, so no lock is needed; the
  // joins make the results visible before they are compared.
  for (auto& s : seen) threads.emplace_back([&s] { s = net::tls_client_config(); });
  for (auto& t : threads) t.join();
  // Comparing addresses shows that all threads got the same object, not merely equal ones.
  for (const auto& s : seen) EXPECT_EQ(s.get(), seen.front().get());
}

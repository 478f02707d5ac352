#pragma once
// A loopback release service for the updater's tests: it publishes signed releases made at run
// time (manifest, signature, gzip blobs) under "{base}/client/" and counts what was asked of it.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "release/test_signing.hpp"
#include "testpeer/test_http_server.hpp"
#include "update/updater.hpp"

namespace qlm::app::testing {

struct ReleaseFile {
  std::string path;
  std::string content;
  std::optional<uint64_t> gz_size;  // the declared compressed size; default: the real one
};

class TestReleaseService {
 public:
  explicit TestReleaseService(testpeer::TestHttpServerOptions options = {});
  // Signs with the Ed25519 key of a PEM file (a build's demo release key) instead of a fresh one.
  explicit TestReleaseService(const std::string& private_key_pem, testpeer::TestHttpServerOptions options = {});

  // Publishes a release for `platform` (this build's by default): its manifest, signature and
  // every file's blob.
  void publish(const std::string& version, const std::vector<ReleaseFile>& files,
               const std::string& platform = std::string(kReleasePlatform));
  // Replaces (or adds) the answer at a path below the server, such as "/client/linux/latest.json".
  void answer(const std::string& target, int status, std::string body);
  void remove(const std::string& target);
  // The manifest as published last, and a way to publish other signed bytes.
  const std::string& manifest() const { return manifest_; }
  void publish_manifest(const std::string& manifest_bytes,
                        const std::string& platform = std::string(kReleasePlatform));

  // Called (on the server's thread) before each request is answered.
  void on_request(std::function<void(const std::string& target)> hook);
  // How often a path was asked for.
  size_t requests_for(const std::string& target) const;
  static std::string blob_target(const std::string& content);

  const release::testing::TestReleaseKey& key() const { return key_; }
  // The account service's base address the updater is given.
  std::string account_base() const { return server_->base_url() + "/api/"; }
  std::string client_base() const { return server_->base_url() + "/api/client/"; }

 private:
  testpeer::TestHttpResponse handle(const testpeer::TestHttpRequest& request);
  void start_server(testpeer::TestHttpServerOptions options);

  release::testing::TestReleaseKey key_;
  mutable std::mutex mutex_;
  std::map<std::string, testpeer::TestHttpResponse> answers_;
  std::map<std::string, size_t> counts_;
  std::function<void(const std::string&)> hook_;
  std::string manifest_;
  std::unique_ptr<testpeer::TestHttpServer> server_;
};

}  // namespace qlm::app::testing

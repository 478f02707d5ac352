/*
 * Answers requests from a map of target to response, which tests fill before or while the updater
 * runs. publish builds the blobs and manifest text, publish_manifest signs that text, and both
 * store their results through answer. The server calls handle for each request, which counts it,
 * runs the hook and looks the target up. One mutex guards the answers, counts and hook.
 */
#include "update/test_release_service.hpp"

#include <fmt/format.h>

#include <stdexcept>

#include "base/json.hpp"
#include "release/digest.hpp"

namespace qlm::app::testing {

TestReleaseService::TestReleaseService(testpeer::TestHttpServerOptions options) {
  start_server(std::move(options));
}

TestReleaseService::TestReleaseService(const std::string& private_key_pem, testpeer::TestHttpServerOptions options)
    : key_(private_key_pem) {
  start_server(std::move(options));
}

void TestReleaseService::start_server(testpeer::TestHttpServerOptions options) {
  // The handler captures this; server_ is the last member, so it is destroyed before the map and
  // mutex the handler uses.
  auto server = testpeer::TestHttpServer::start(
      [this](const testpeer::TestHttpRequest& r) { return handle(r); }, std::move(options));
  if (!server) throw std::runtime_error(server.error().text);
  server_ = std::move(server).value();
}

// Addressed by the hash of the uncompressed content, so files with equal content share one blob.
std::string TestReleaseService::blob_target(const std::string& content) {
  return fmt::format("/api/client/blobs/{}.gz", release::sha256_hex(content));
}

void TestReleaseService::publish(const std::string& version, const std::vector<ReleaseFile>& files,
                                 const std::string& platform) {
  std::string entries;
  for (const ReleaseFile& file : files) {
    const std::string blob = release::testing::gzip(file.content);
    // Blobs are stored before the manifest, so a client that reads the new manifest finds its
    // files.
    answer(blob_target(file.content), 200, blob);
    std::string path;
    base::json::append_string(path, file.path);
    entries += fmt::format(R"({}{{"path": {}, "sha256": "{}", "size": {}, "gz_size": {}}})",
                           entries.empty() ? "" : ",\n    ", path, release::sha256_hex(file.content),
                           file.content.size(), file.gz_size.value_or(blob.size()));
  }
  publish_manifest(fmt::format(R"({{
  "version": "{}", "commit": "abc123", "date": "2031-04-02", "platform": "{}",
  "files": [
    {}
  ],
  "changelog": [{{"version": "{}", "date": "2031-04-02", "changes": ["Everything is new."]}}]
}}
)",
                               version, platform, entries, version),
                   platform);
}

void TestReleaseService::publish_manifest(const std::string& manifest_bytes, const std::string& platform) {
  manifest_ = manifest_bytes;
  answer(fmt::format("/api/client/{}/latest.json", platform), 200, manifest_bytes);
  // The signature covers exactly the bytes served as the manifest; the newline is added after
  // signing.
  answer(fmt::format("/api/client/{}/latest.json.sig", platform), 200, key_.sign_hex(manifest_bytes) + "\n");
}

void TestReleaseService::answer(const std::string& target, int status, std::string body) {
  std::lock_guard lock(mutex_);
  answers_[target] = {status, {}, std::move(body)};
}

void TestReleaseService::remove(const std::string& target) {
  std::lock_guard lock(mutex_);
  answers_.erase(target);
}

void TestReleaseService::on_request(std::function<void(const std::string&)> hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

size_t TestReleaseService::requests_for(const std::string& target) const {
  std::lock_guard lock(mutex_);
  const auto found = counts_.find(target);
  return found == counts_.end() ? 0 : found->second;
}

testpeer::TestHttpResponse TestReleaseService::handle(const testpeer::TestHttpRequest& request) {
  std::function<void(const std::string&)> hook;
  {
    std::lock_guard lock(mutex_);
    ++counts_[request.target];
    hook = hook_;
  }
  // Runs without the mutex, so a hook may call answer, remove or requests_for without deadlock.
  // The lookup comes afterwards, so what the hook changes already applies to this request, which
  // is counted by then.
  if (hook) hook(request.target);
  std::lock_guard lock(mutex_);
  const auto found = answers_.find(request.target);
  if (found == answers_.end()) return {404, {}, "not here"};
  return found->second;
}

}  // namespace qlm::app::testing

/*
 * Sends real requests through the updater's HTTP client to test servers on this machine and checks
 * the bodies, the error texts and the limits on redirects, proxies and protocols. Each test gets a
 * new plain server and a new client from the fixture, so a server's request list holds that test's
 * requests alone. The server's answer depends only on the request's target, which lets a test
 * choose its case by the path it asks for.
 */
#include "update/http_agent.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/testing/scoped_env.hpp"
#include "net/tls_config.hpp"
#include "testpeer/temp_folder.hpp"
#include "testpeer/test_certificates.hpp"
#include "testpeer/test_http_server.hpp"

using namespace qlm::app;
using qlm::base::testing::ScopedEnv;
using qlm::testpeer::TestHttpRequest;
using qlm::testpeer::TestHttpResponse;
using qlm::testpeer::TestHttpServer;
using ::testing::HasSubstr;

namespace {

TestHttpResponse answer(const TestHttpRequest& request) {
  const std::string& target = request.target;
  // The length is given because the body contains a zero byte, at which a plain literal would end:
  // 5 + 1 + 8 = 14 bytes.
  if (target == "/file") return {200, {}, std::string("bytes\0and more", 14)};
  if (target == "/missing") return {404, {}, "no"};
  if (target == "/broken") return {500, {}, "oops"};
  if (target.starts_with("/hop/")) {
    // The number counts the hops still to come: /hop/1 leads to /hop/0, and that to /file.
    // Reaching the file from /hop/n thus takes n + 1 redirects.
    const int left = std::stoi(target.substr(5));
    return {302, {{"Location", left == 0 ? "/file" : "/hop/" + std::to_string(left - 1)}}, ""};
  }
  return {404, {}, ""};
}

struct Agent : ::testing::Test {
  std::unique_ptr<TestHttpServer> server = TestHttpServer::start(answer).value();
  UpdaterHttpAgent agent;
  std::string url(const std::string& path) const { return server->base_url() + path; }
};

}  // namespace

TEST_F(Agent, GivesTheWholeBodyAndNamesNotPublishedFiles) {
  EXPECT_EQ(agent.get(url("/file"), 1000).value_or(""), std::string("bytes\0and more", 14));
  EXPECT_EQ(agent.get(url("/missing"), 1000).error().text, url("/missing") + ": not published");
  EXPECT_EQ(agent.get(url("/broken"), 1000).error().text, url("/broken") + ": status code 500");
  // One byte less than the body's 14, so the limit is just exceeded.
  EXPECT_THAT(agent.get(url("/file"), 13).error().text, HasSubstr("longer than 13 bytes"));
  // A password in the address never reaches an error text.
  std::string with_user = url("/missing");
  with_user.insert(with_user.find("127.0.0.1"), "player:hunter2@");
  const auto hidden = agent.get(with_user, 1000);
  ASSERT_FALSE(hidden);
  EXPECT_EQ(hidden.error().text, url("/missing") + ": not published");
}

TEST_F(Agent, FollowsAtMostFiveRedirects) {
  EXPECT_TRUE(agent.get(url("/hop/4"), 1000));  // five redirects
  const auto too_many = agent.get(url("/hop/5"), 1000);
  ASSERT_FALSE(too_many);
  // The last status is a redirect, below 400, so the reason is curl's own text and only the
  // address before it is checked.
  EXPECT_THAT(too_many.error().text, ::testing::StartsWith(url("/hop/5") + ": "));
}

TEST_F(Agent, NeverUsesAProxyAndReportsUnreachableServers) {
  const auto through = [&] {
    // Nothing is expected to listen on port 1, so a request sent through this proxy would fail.
    // The variables last only until the lambda returns.
    const ScopedEnv http_proxy("http_proxy", "http://127.0.0.1:1");
    const ScopedEnv all_proxy("ALL_PROXY", "http://127.0.0.1:1");
    return agent.get(url("/file"), 1000);
  }();
  EXPECT_TRUE(through) << through.error().text;

  const std::string closed = "http://127.0.0.1:1/x";
  const auto refused = agent.get(closed, 1000);
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error().text, ::testing::StartsWith(closed + ": "));
}

TEST_F(Agent, ARedirectNeverLeavesHttpsForPlainHttp) {
  qlm::testpeer::TempFolder folder;
  auto certificates = qlm::testpeer::make_test_certificates(folder.path(), {"127.0.0.1"});
  ASSERT_TRUE(certificates) << certificates.error().text;
  const std::string plain = url("/file");
  auto secure = TestHttpServer::start(
      [&](const TestHttpRequest& request) -> TestHttpResponse {
        if (request.target == "/down") return {302, {{"Location", plain}}, ""};
        return {200, {}, "secure bytes"};
      },
      {qlm::testpeer::TestTlsFiles{certificates->cert_file, certificates->key_file}});
  ASSERT_TRUE(secure) << secure.error().text;
  // This client trusts the test's own certificate authority, which the fixture's agent doesn't
  // know.
  UpdaterHttpAgent trusting(qlm::net::build_tls_client_config(certificates->ca_file.string()));
  // Success here shows that the TLS connection works, so the failure below comes from the
  // redirect.
  EXPECT_EQ(trusting.get((*secure)->base_url() + "/up", 1000).value_or(""), "secure bytes");
  EXPECT_FALSE(trusting.get((*secure)->base_url() + "/down", 1000));
  EXPECT_EQ(server->requests().size(), 0u);  // the plain server was never asked
}

/*
 * Runs the HTTP client against small servers on the loopback address and checks both what the
 * client returns and what the servers received. A global environment first writes test
 * certificates and points QLM_CA at them, so that TLS requests can verify. Most tests start a
 * server with a handler, send through an asynchronous slot and poll it with wait_for; a few call
 * an agent directly where order or timing matters. Tests that need other limits or other trust
 * build an agent of their own, while the rest share the process's agent.
 */
#include "net/http_client.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <list>
#include <thread>
#include <vector>

#include "base/testing/scoped_env.hpp"
#include "net/socket.hpp"
#include "net/tls_config.hpp"
#include "testpeer/listen_socket.hpp"
#include "testpeer/temp_folder.hpp"
#include "testpeer/test_certificates.hpp"
#include "testpeer/test_http_server.hpp"

using namespace qlm;
using net::FormField;
using testpeer::TestHttpRequest;
using testpeer::TestHttpResponse;
using testpeer::TestHttpServer;

namespace {

// Certificates for the whole run: QLM_CA names a file with two test authorities, one for the
// loopback address and one for a host name that the loopback server must not pass for.
struct Pki : ::testing::Environment {
  testpeer::TempFolder folder;
  testpeer::TestCertificates loopback, other_host;

  // Runs before the first test, so the variable is in place before any test builds a TLS
  // configuration.
  void SetUp() override {
    loopback = testpeer::make_test_certificates(folder.path(), {"127.0.0.1"}, "loopback").value();
    other_host = testpeer::make_test_certificates(folder.path(), {"other.example"}, "other").value();
    const auto bundle = folder / "trusted.pem";
    std::ofstream out(bundle);
    for (const auto& file : {loopback.ca_file, other_host.ca_file}) {
      std::ifstream in(file);
      out << in.rdbuf();
    }
    // Closing flushes the bundle to disk before its path is made known.
    out.close();
    base::testing::set_env("QLM_CA", bundle.string());
    net::http_global_init();
  }
};
// GoogleTest owns the environment and deletes it after the run; the pointer is kept to reach the
// certificates. Registering during static initialisation puts it ahead of RUN_ALL_TESTS.
Pki* const pki = static_cast<Pki*>(::testing::AddGlobalTestEnvironment(new Pki));

// Starts a server, with the loopback certificate if tls is set and no other is given. The failure
// check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
std::unique_ptr<TestHttpServer> serve(testpeer::TestHttpHandler handler, bool tls = false,
                                      const testpeer::TestCertificates* certs = nullptr) {
  testpeer::TestHttpServerOptions options;
  if (tls) {
    if (!certs) certs = &pki->loopback;
    options.tls = testpeer::TestTlsFiles{certs->cert_file, certs->key_file};
  }
  auto server = TestHttpServer::start(std::move(handler), options);
  EXPECT_TRUE(server) << (server ? "" : server.error().text);
  return std::move(server.value());
}

TestHttpResponse answer(int status, std::string body, testpeer::HeaderList headers = {}) {
  return {status, std::move(headers), std::move(body)};
}

// Polls up to 2000 times with 5 ms between, so about ten seconds at least, and then records a
// failure and returns an error instead of hanging the run.
template <class Slot>
typename Slot::Outcome wait_for(Slot& slot) {
  for (int i = 0; i < 2000; ++i) {
    if (auto outcome = slot.take()) return std::move(*outcome);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ADD_FAILURE() << "the request did not finish";
  return base::Error{"timed out in the test"};
}

// Folds both outcomes into one string, so that a single comparison covers success and failure and
// a mismatch prints the error.
std::string text_of(const base::Result<std::string>& r) { return r ? *r : "error: " + r.error().text; }

}  // namespace

// The fields cover each escaping rule: a space becomes a plus, the characters + & = are escaped,
// the tilde stays, and é goes out as its two UTF-8 bytes C3 A9.
TEST(HttpClient, PostsTheFormBodyByteForByteAndHandsBackTheReply) {
  auto server = serve([](const TestHttpRequest&) { return answer(200, "<Success/>\n"); });
  const FormField fields[] = {{"name", "a b+c"}, {"board", "x&y=z"}, {"é~", "ü"}};
  auto slot = net::post_form_async(server->base_url() + "/char/list", fields);
  EXPECT_EQ(text_of(wait_for(*slot)), "<Success/>\n");
  // An outcome can be taken once; after that the slot is empty.
  EXPECT_FALSE(slot->take());
  const auto requests = server->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/char/list");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[0].body, "name=a+b%2Bc&board=x%26y%3Dz&%C3%A9~=%C3%BC");
}

// The handler holds its reply until release is set, which happens only after the first take. A
// take that waited for the request would therefore never return.
TEST(HttpClient, TakeDoesNotWaitForARunningRequest) {
  std::atomic<bool> release{false};
  auto server = serve([&](const TestHttpRequest&) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return answer(200, "done");
  });
  auto slot = net::post_form_async(server->base_url() + "/x", {});
  // Gives the request time to get under way, so that take meets a running one; the expectation
  // holds on a slow machine as well.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(slot->take());
  release = true;
  EXPECT_EQ(text_of(wait_for(*slot)), "done");
  EXPECT_EQ(server->requests().at(0).body, "");
}

// A body counts as markup if "<" comes first after white space, including U+2003, which is three
// bytes long. Markup further in, as in "oops <x/>", is not enough. The last case shows that
// invalid UTF-8 in a good reply is replaced byte by byte and does not fail it.
TEST(HttpClient, FailingStatusesGiveTheBodyOnlyWhenItIsMarkup) {
  struct Case {
    int status;
    std::string body;
    std::string expected;  // "{}" stands for the URL
  } cases[] = {
      {500, "  <Error>Bad login</Error>", "  <Error>Bad login</Error>"},
      {500, "\u2003\n<x/>", "\u2003\n<x/>"},
      {500, "", "error: {}: status code 500"},
      {500, "oops <x/>", "error: {}: status code 500"},
      {404, "not here", "error: {}: status code 404"},
      {200, "ok \xFF\xFE", "ok \uFFFD\uFFFD"},
  };
  for (const auto& c : cases) {
    auto server = serve([&](const TestHttpRequest&) { return answer(c.status, c.body); });
    const std::string url = server->base_url() + "/account/register";
    std::string expected = c.expected;
    // The port is known only once the server runs, so the URL is filled in here.
    if (auto at = expected.find("{}"); at != std::string::npos) expected.replace(at, 2, url);
    EXPECT_EQ(text_of(wait_for(*net::post_form_async(url, {}))), expected) << c.status << " " << c.body;
  }
}

TEST(HttpClient, RefusesReplyBodiesOverTheCap) {
  auto server = serve([](const TestHttpRequest& r) {
    // One byte over the POST cap of 10 * 1024 * 1024 = 10485760. Filling the body with "<" matters
    // for /500: it would pass as markup if the client judged a body it had not read to the end.
    return answer(r.target == "/500" ? 500 : 200, std::string(10 * 1024 * 1024 + 1, '<'));
  });
  const auto post = wait_for(*net::post_form_async(server->base_url() + "/big", {}));
  ASSERT_FALSE(post);
  EXPECT_EQ(post.error().text, server->base_url() + "/big: the reply is larger than 10485760 bytes");
  // A failing status whose body cannot be read is reported by its status.
  EXPECT_EQ(text_of(wait_for(*net::post_form_async(server->base_url() + "/500", {}))),
            "error: " + server->base_url() + "/500: status code 500");

  // A lowered cap shows that the limit comes from the agent's settings, and that GET has one of
  // its own.
  net::HttpAgentSettings small;
  small.max_get_reply_bytes = 1000;
  auto agent = std::make_shared<net::HttpAgent>(net::tls_client_config(), small);
  const auto get = wait_for(*net::get_async(agent, server->base_url() + "/sfx/a.mp3"));
  ASSERT_FALSE(get);
  EXPECT_NE(get.error().text.find("larger than 1000 bytes"), std::string::npos);
}

TEST(HttpClient, GetsBytesAndNamesTheRedirectOfAFailedGet) {
  // Filled in after the server has started, since the port is not known earlier; the handler holds
  // it by reference and reads it when a request comes.
  std::string base;
  auto server = serve([&](const TestHttpRequest& r) {
    if (r.target == "/old") return answer(302, "", {{"Location", base + "/missing"}});
    if (r.target == "/moved") return answer(301, "", {{"Location", "/file"}});
    // The length is given because the text holds a zero byte, which would end it otherwise.
    if (r.target == "/file") return answer(200, std::string("\0\x01\xFF", 3));
    if (r.target == "/local") return answer(302, "", {{"Location", "file:///etc/passwd"}});
    return answer(404, "no");
  });
  base = server->base_url();
  // The Location here is a path alone, so the client has to resolve it against the URL that sent
  // it.
  const auto file = wait_for(*net::get_async(base + "/moved"));
  ASSERT_TRUE(file) << file.error().text;
  EXPECT_EQ(*file, (net::Bytes{0, 1, 255}));
  // Without a redirect, the error has no "redirected from" part.
  EXPECT_EQ(wait_for(*net::get_async(base + "/music/x.mp3")).error().text, base + "/music/x.mp3: status code 404");
  const auto local = wait_for(*net::get_async(base + "/local"));
  ASSERT_FALSE(local);  // only http and https are ever fetched
  // The error names the redirect's target, as that is the hop that failed.
  EXPECT_EQ(local.error().text.rfind("file:///etc/passwd: ", 0), 0u) << local.error().text;
  EXPECT_EQ(wait_for(*net::get_async(base + "/old")).error().text,
            base + "/missing: status code 404 (redirected from " + base + "/old)");
}

// The two servers share an address and differ in port, which is enough to make them different
// origins. The handlers echo the method and body, so the reply shows what was sent on.
TEST(HttpClient, RedirectsNeverCarryTheFormToAnotherOrigin) {
  auto elsewhere = serve([](const TestHttpRequest& r) { return answer(200, "elsewhere:" + r.method + ":" + r.body); });
  std::string base;
  auto server = serve([&](const TestHttpRequest& r) {
    if (r.target == "/same") return answer(307, "", {{"Location", "/target"}});
    if (r.target == "/see-other") return answer(303, "", {{"Location", elsewhere->base_url() + "/x"}});
    if (r.target == "/away") return answer(308, "", {{"Location", elsewhere->base_url() + "/x"}});
    if (r.target == "/loop") return answer(302, "", {{"Location", "/loop"}});
    return answer(200, "here:" + r.method + ":" + r.body);
  });
  base = server->base_url();
  const FormField form[] = {{"password", "secret"}};
  // Within one origin, 307 repeats the POST with its form.
  EXPECT_EQ(text_of(wait_for(*net::post_form_async(base + "/same", form))), "here:POST:password=secret");
  // 303 turns the next request into a GET without a body, so it may go to another origin.
  EXPECT_EQ(text_of(wait_for(*net::post_form_async(base + "/see-other", form))), "elsewhere:GET:");
  EXPECT_EQ(text_of(wait_for(*net::post_form_async(base + "/away", form))),
            "error: " + base + "/away: refused a redirect that would resend the form to " + elsewhere->base_url() +
                "/x");
  EXPECT_EQ(text_of(wait_for(*net::post_form_async(base + "/loop", form))), "error: " + base + "/loop: too many redirects");
  EXPECT_EQ(server->requests().size(), 10u);  // same 2, see-other 1, away 1, loop 1 + 5 redirects
  // The refused 308 must not have reached this server at all, and the request after the 303 must
  // have come without the form.
  for (const auto& r : elsewhere->requests()) EXPECT_EQ(r.body, "");
}

TEST(HttpClient, HttpsVerifiesAgainstTheTrustedFileAndTheHostName) {
  auto server = serve([](const TestHttpRequest& r) { return answer(200, "secure:" + r.body); }, true);
  const FormField form[] = {{"guid", "a@b.c"}};
  // Passes only if the client trusts the authority from the QLM_CA file and the certificate covers
  // 127.0.0.1.
  EXPECT_EQ(text_of(wait_for(*net::post_form_async(server->base_url() + "/char/list", form))),
            "secure:guid=a%40b.c");

  // Without the file only the public roots are trusted.
  auto untrusting = std::make_shared<net::HttpAgent>(net::build_tls_client_config(std::nullopt));
  const auto refused = wait_for(*net::post_form_async(untrusting, server->base_url() + "/char/list", form));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text.rfind(server->base_url() + "/char/list: ", 0), 0u) << refused.error().text;

  // A trusted authority's certificate for another host name is refused.
  auto impostor = serve([](const TestHttpRequest&) { return answer(200, "impostor"); }, true, &pki->other_host);
  const auto mismatch = wait_for(*net::post_form_async(impostor->base_url() + "/char/list", form));
  ASSERT_FALSE(mismatch);
  // The handshake fails before the request is sent, so the server has seen no form data.
  EXPECT_TRUE(impostor->requests().empty());
}

// Each variable names a proxy on port 1, where nothing listens, so a client that heeded one of
// them would fail to connect instead of returning "direct".
TEST(HttpClient, IgnoresTheProxyVariables) {
  auto plain = serve([](const TestHttpRequest&) { return answer(200, "direct"); });
  auto secure = serve([](const TestHttpRequest&) { return answer(200, "direct"); }, true);
  std::list<base::testing::ScopedEnv> proxies;
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    proxies.emplace_back(name, "http://127.0.0.1:1");
  }
  // Both outcomes are collected while the variables are set and compared after they are restored.
  const auto over_plain = wait_for(*net::post_form_async(plain->base_url() + "/x", {}));
  const auto over_tls = wait_for(*net::post_form_async(secure->base_url() + "/x", {}));
  while (!proxies.empty()) proxies.pop_back();  // last set, first restored: Windows names ignore case
  EXPECT_EQ(text_of(over_plain), "direct");
  EXPECT_EQ(text_of(over_tls), "direct");
}

// All twelve requests are started before the first wait, so they overlap. Each reply echoes its
// own number, which would show bodies or handles mixed up between threads.
TEST(HttpClient, RunsManyRequestsAtOnceOverTheSharedAgent) {
  auto server = serve([](const TestHttpRequest& r) { return answer(200, r.body); }, true);
  std::vector<std::shared_ptr<net::ReplySlot>> slots;
  for (int i = 0; i < 12; ++i) {
    const FormField form[] = {{"n", std::to_string(i)}};
    slots.push_back(net::post_form_async(server->base_url() + "/x", form));
  }
  for (int i = 0; i < 12; ++i) EXPECT_EQ(text_of(wait_for(*slots[i])), "n=" + std::to_string(i));
}

// The requests run one after another, so each finds the handle that the one before gave back.
// Every request must then arrive on the server's connection 1, over TLS as well.
TEST(HttpClient, KeepsConnectionsAliveForLaterRequests) {
  for (const bool tls : {false, true}) {
    auto server = serve([](const TestHttpRequest&) { return answer(200, "<Success/>"); }, tls);
    // A new agent for each round starts with an empty pool.
    auto agent = std::make_shared<net::HttpAgent>(net::tls_client_config());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(text_of(agent->post_form(server->base_url() + "/x", "a=1")), "<Success/>");
    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& r : requests) EXPECT_EQ(r.connection, 1) << (tls ? "https" : "http");
  }
}

TEST(HttpClient, UnreachableServiceGivesTheClientsText) {
  // Port 1 on loopback refuses connections.
  const auto outcome = wait_for(*net::post_form_async("http://127.0.0.1:1/char/list", {}));
  ASSERT_FALSE(outcome);
  // The text begins with the URL and goes on with the client's reason; a status code would wrongly
  // suggest that a server had answered.
  EXPECT_EQ(outcome.error().text.rfind("http://127.0.0.1:1/char/list: ", 0), 0u) << outcome.error().text;
  EXPECT_EQ(outcome.error().text.find("status code"), std::string::npos);
}

// A reply that begins and then stops coming: the time-out says the server answered and did not
// finish, which is no fault of the player's network; one that never begins says the plain time-out.
TEST(HttpClient, ATimeOutAfterTheReplyBeganSaysSo) {
  for (const bool began : {true, false}) {
    SCOPED_TRACE(began);
    auto listening = testpeer::listen_loopback(1);
    ASSERT_TRUE(listening) << listening.error().text;
    std::thread server([&] {
      const net::SocketHandle peer = testpeer::accept_connection(listening->socket);
      if (peer == net::invalid_socket) return;
      std::vector<std::uint8_t> request(64 * 1024);
      // The request is read first, so that the reply comes after it as from a real server.
      if (testpeer::wait_readable(peer, std::chrono::seconds(3))) (void)net::receive_some(peer, request);
      // Promises 1000 bytes but delivers the 7 of "<Chars>", which leaves the client waiting for
      // the other 993.
      const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n<Chars>";
      if (began) (void)net::send_all(peer, {reinterpret_cast<const std::uint8_t*>(head.data()), head.size()});
      // Ends when the client closes the connection. The three seconds outlast the client's 500 ms,
      // so it is the client that times out first.
      testpeer::wait_readable(peer, std::chrono::seconds(3));  // until the client gives up
      net::close_socket(peer);
    });
    net::HttpAgentSettings quick;
    quick.post_timeout = std::chrono::milliseconds(500);
    auto agent = std::make_shared<net::HttpAgent>(net::tls_client_config(), quick);
    const std::string url = "http://127.0.0.1:" + std::to_string(listening->port) + "/char/list";
    const auto outcome = agent->post_form(url, "");
    // Joined before the first ASSERT, because leaving the test with the thread still joinable
    // would terminate the process.
    server.join();
    net::close_socket(listening->socket);
    ASSERT_FALSE(outcome);
    // Checks both directions: the words must appear when the reply had begun and must be absent
    // when nothing came.
    EXPECT_EQ(outcome.error().text.find(net::kReplyCutOffWords) != std::string::npos, began)
        << outcome.error().text;
  }
}

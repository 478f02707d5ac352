/*
 * Exercises the HTTP server over real loopback sockets, with a hand-written request in place of an
 * HTTP client library. The same request is sent in the clear and over TLS, and the echo handler
 * puts method, target and body into its reply, so the reply shows what the server parsed. The last
 * test lets the lifetime run out and expects silence.
 */
#include "testpeer/test_http_server.hpp"

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <cstring>
#include <span>
#include <thread>

#include "net/socket.hpp"
#include "testpeer/listen_socket.hpp"
#include "testpeer/temp_folder.hpp"
#include "testpeer/test_certificates.hpp"

using namespace qlm::testpeer;
using namespace std::chrono_literals;
namespace net = qlm::net;

namespace {

net::SocketHandle connect_to(std::uint16_t port) {
  auto connected = net::tcp_connect("127.0.0.1", port, 5s);
  // GoogleTest's ASSERT macros need a function returning void, so a failure is noted here and the
  // caller gets invalid_socket.
  EXPECT_TRUE(connected) << connected.error().text;
  return connected ? *connected : net::invalid_socket;
}

// "Connection: close" makes the server hang up after one reply, which ends the clients' read loops
// below. Content-Length has to match the body "abc".
const char* kRequest = "POST /echo?x=1 HTTP/1.1\r\nHost: a\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabc";

std::span<const std::uint8_t> request_bytes() {
  return {reinterpret_cast<const std::uint8_t*>(kRequest), std::strlen(kRequest)};
}

TestHttpResponse echo(const TestHttpRequest& r) { return {201, {{"X-Seen", r.method}}, r.target + "|" + r.body}; }

}  // namespace

TEST(TestHttpServer, AnswersAndRecordsPlainRequests) {
  auto server = TestHttpServer::start(echo);
  ASSERT_TRUE(server) << server.error().text;
  const net::SocketHandle s = connect_to((*server)->port());
  ASSERT_TRUE(net::send_all(s, request_bytes()));
  std::string reply;
  std::uint8_t buf[512];
  for (auto n = net::receive_some(s, buf); n && *n > 0; n = net::receive_some(s, buf))
    reply.append(reinterpret_cast<const char*>(buf), *n);
  net::close_socket(s);
  EXPECT_EQ(reply.substr(0, 13), "HTTP/1.1 201 ");
  EXPECT_NE(reply.find("X-Seen: POST\r\n"), std::string::npos);
  // "/echo?x=1|abc" has 9 + 1 + 3 = 13 characters and ends the reply, as the body comes last.
  EXPECT_EQ(reply.substr(reply.size() - 13), "/echo?x=1|abc");
  // No waiting is needed: the server records a request before it sends the reply.
  const auto requests = (*server)->requests();
  ASSERT_EQ(requests.size(), 1u);
  // Asked for in lower case though sent as "Content-Length", to cover the lookup that ignores
  // case.
  EXPECT_EQ(requests[0].header("content-length"), "3");
  EXPECT_EQ(requests[0].body, "abc");
}

TEST(TestHttpServer, ServesTlsWithACertificateOfATestAuthority) {
  TempFolder folder;
  auto certs = make_test_certificates(folder.path(), {"127.0.0.1", "localhost"});
  ASSERT_TRUE(certs) << certs.error().text;
  auto server = TestHttpServer::start(echo, {TestTlsFiles{certs->cert_file, certs->key_file}});
  ASSERT_TRUE(server) << server.error().text;

  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  ASSERT_EQ(SSL_CTX_load_verify_locations(ctx, certs->ca_file.string().c_str(), nullptr), 1);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  SSL* ssl = SSL_new(ctx);
  // Together with SSL_VERIFY_PEER this makes SSL_connect fail unless the certificate comes from
  // the test authority and names "localhost", although the connection goes to 127.0.0.1.
  SSL_set1_host(ssl, "localhost");
  const net::SocketHandle s = connect_to((*server)->port());
  SSL_set_fd(ssl, static_cast<int>(s));  // OpenSSL takes a Windows socket as an int too
  ASSERT_EQ(SSL_connect(ssl), 1);
  ASSERT_GT(SSL_write(ssl, kRequest, strlen(kRequest)), 0);
  std::string reply;
  char buf[512];
  for (int n; (n = SSL_read(ssl, buf, sizeof buf)) > 0;) reply.append(buf, n);
  SSL_free(ssl);
  SSL_CTX_free(ctx);
  net::close_socket(s);
  EXPECT_EQ(reply.substr(reply.size() - 13), "/echo?x=1|abc");
}

TEST(TestHttpServer, StopsByItselfWhenItsLifetimeIsOver) {
  auto server = TestHttpServer::start(echo, {std::nullopt, std::chrono::milliseconds(100)});
  ASSERT_TRUE(server);
  // Well past the lifetime of 100 ms plus the acceptor's wait of up to 50 ms.
  std::this_thread::sleep_for(400ms);
  // The listener still exists until stop(), but nobody accepts: the request goes unanswered.
  const net::SocketHandle s = connect_to((*server)->port());
  ASSERT_TRUE(net::send_all(s, request_bytes()));
  EXPECT_FALSE(wait_readable(s, 300ms));
  net::close_socket(s);
  EXPECT_TRUE((*server)->requests().empty());
}

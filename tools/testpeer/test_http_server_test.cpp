#include "testpeer/test_http_server.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "testpeer/temp_folder.hpp"
#include "testpeer/test_certificates.hpp"

using namespace qlm::testpeer;

namespace {

int connect_to(std::uint16_t port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return s;
}

const char* kRequest = "POST /echo?x=1 HTTP/1.1\r\nHost: a\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabc";

TestHttpResponse echo(const TestHttpRequest& r) { return {201, {{"X-Seen", r.method}}, r.target + "|" + r.body}; }

}  // namespace

TEST(TestHttpServer, AnswersAndRecordsPlainRequests) {
  auto server = TestHttpServer::start(echo);
  ASSERT_TRUE(server) << server.error().text;
  const int s = connect_to((*server)->port());
  ASSERT_GT(::send(s, kRequest, strlen(kRequest), 0), 0);
  std::string reply;
  char buf[512];
  for (long n; (n = ::recv(s, buf, sizeof buf, 0)) > 0;) reply.append(buf, n);
  ::close(s);
  EXPECT_EQ(reply.substr(0, 13), "HTTP/1.1 201 ");
  EXPECT_NE(reply.find("X-Seen: POST\r\n"), std::string::npos);
  EXPECT_EQ(reply.substr(reply.size() - 13), "/echo?x=1|abc");
  const auto requests = (*server)->requests();
  ASSERT_EQ(requests.size(), 1u);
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
  ASSERT_EQ(SSL_CTX_load_verify_locations(ctx, certs->ca_file.c_str(), nullptr), 1);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  SSL* ssl = SSL_new(ctx);
  SSL_set1_host(ssl, "localhost");
  const int s = connect_to((*server)->port());
  SSL_set_fd(ssl, s);
  ASSERT_EQ(SSL_connect(ssl), 1);
  ASSERT_GT(SSL_write(ssl, kRequest, strlen(kRequest)), 0);
  std::string reply;
  char buf[512];
  for (int n; (n = SSL_read(ssl, buf, sizeof buf)) > 0;) reply.append(buf, n);
  SSL_free(ssl);
  SSL_CTX_free(ctx);
  ::close(s);
  EXPECT_EQ(reply.substr(reply.size() - 13), "/echo?x=1|abc");
}

TEST(TestHttpServer, StopsByItselfWhenItsLifetimeIsOver) {
  auto server = TestHttpServer::start(echo, {std::nullopt, std::chrono::milliseconds(100)});
  ASSERT_TRUE(server);
  ::usleep(400'000);
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons((*server)->port());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The listener still exists until stop(), but nobody accepts: the request goes unanswered.
  ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::send(s, kRequest, strlen(kRequest), MSG_NOSIGNAL);
  timeval wait{0, 300'000};
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  char buf[16];
  EXPECT_LE(::recv(s, buf, sizeof buf, 0), 0);
  ::close(s);
  EXPECT_TRUE((*server)->requests().empty());
}

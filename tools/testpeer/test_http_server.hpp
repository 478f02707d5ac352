#pragma once
// A tiny threaded HTTP/1.1 server for tests and local peers: it listens on 127.0.0.1 on a port
// of the system's choosing, in the clear or over TLS, answers every request through a handler,
// and records the requests it saw. It stops by itself once its lifetime is over, and in its
// destructor.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"

namespace qlm::testpeer {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct TestHttpRequest {
  std::string method;
  std::string target;  // as sent: path and query
  HeaderList headers;
  std::string body;
  int connection = 0;  // 1 for the first connection the server accepted, 2 for the next, ...

  // The first header of that name (ASCII case ignored), or empty.
  std::string header(std::string_view name) const;
};

struct TestHttpResponse {
  int status = 200;
  HeaderList headers;  // Content-Length is added
  std::string body;
};

using TestHttpHandler = std::function<TestHttpResponse(const TestHttpRequest&)>;

struct TestTlsFiles {
  std::filesystem::path cert_file;
  std::filesystem::path key_file;
};

struct TestHttpServerOptions {
  std::optional<TestTlsFiles> tls;                // none: plain HTTP
  std::chrono::milliseconds lifetime{60'000};     // the server stops by itself after this
  std::uint16_t port = 0;                         // 0: a port of the system's choosing
};

class TestHttpServer {
 public:
  static base::Result<std::unique_ptr<TestHttpServer>> start(TestHttpHandler handler,
                                                             TestHttpServerOptions options = {});
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  std::uint16_t port() const;
  // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>".
  std::string base_url() const;
  // Every request answered so far, in order.
  std::vector<TestHttpRequest> requests() const;
  // Stops listening, closes every connection and joins the threads. Idempotent.
  void stop();

  struct State;

 private:
  explicit TestHttpServer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace qlm::testpeer

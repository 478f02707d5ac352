/*
 * Serves HTTP/1.1 on a loopback socket with one acceptor thread and a blocking thread for each
 * accepted connection. start() loads the certificate if TLS is asked for, opens the listener and
 * launches accept_loop(), which passes each socket to serve(). There a Stream wraps the socket,
 * read_request() cuts requests out of the received bytes, the handler answers, and the request is
 * recorded before the reply goes out. The threads share one State and poll its stop flag and
 * deadline; stop() joins them before it closes the listener and frees the TLS context.
 */
#include "testpeer/test_http_server.hpp"

#include "testpeer/listen_socket.hpp"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <atomic>
#include <cctype>
#include <list>
#include <mutex>
#include <thread>

namespace qlm::testpeer {

using Clock = std::chrono::steady_clock;

// The threads hold a raw pointer to this object, so it must stay at one address and outlive them;
// stop(), which the server's destructor calls, joins them first.
struct TestHttpServer::State {
  TestHttpHandler handler;
  bool tls = false;
  SSL_CTX* ssl_context = nullptr;
  net::SocketHandle listener = net::invalid_socket;
  std::uint16_t port = 0;
  // Written before the acceptor thread starts and left alone afterwards, which is why it is read
  // without the mutex.
  Clock::time_point deadline;
  std::atomic<bool> stopping{false};
  std::thread acceptor;
  std::mutex mutex;  // guards the fields below
  // Threads of finished connections stay in the list as well; they are joined in stop().
  std::list<std::thread> connections;
  std::vector<TestHttpRequest> requests;

  // Nothing wakes a waiting thread when this turns true, so each loop must wait in short slices
  // and ask again.
  bool should_stop() const { return stopping.load() || Clock::now() >= deadline; }
  void accept_loop();
  int accepted = 0;
  void serve(net::SocketHandle socket, int connection);
};

namespace {

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // std::tolower is undefined for negative values, which a plain char above 127 can be; hence
    // the casts.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// A status outside the list still gets a phrase: 201 gives the line "HTTP/1.1 201 Status".
const char* reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// A blocking receive on an accepted socket returns after this, so that the TLS handshake, which
// reads without a look first, notices a stopping server. On Windows a receive that timed out
// leaves the connection unusable, so there the slice only bounds a stalled client.
#ifdef _WIN32
constexpr std::chrono::milliseconds receive_slice{5000};
#else
constexpr std::chrono::milliseconds receive_slice{50};
#endif

// One accepted connection, in the clear or over TLS. Reads wait in short slices so that a
// stopping server is noticed.
class Stream {
 public:
  // Takes ownership of both the socket and the SSL object; a null `ssl` means the connection is in
  // the clear.
  Stream(net::SocketHandle socket, SSL* ssl) : socket_(socket), ssl_(ssl) {}
  ~Stream() {
    if (ssl_) {
      // The close notice needs the socket, so it goes out first. SSL_free leaves a descriptor set
      // with SSL_set_fd open, so the socket is closed separately.
      SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
    net::close_socket(socket_);
  }

  // Some bytes, or 0 at the end of the stream, a failure or a stop.
  long read(char* buffer, size_t size, const TestHttpServer::State& server) {
    for (;;) {
      if (server.should_stop()) return 0;
      // Bytes that OpenSSL has already decrypted no longer make the socket readable. Waiting
      // without asking SSL_pending first could stall while data is at hand.
      if ((!ssl_ || SSL_pending(ssl_) == 0) && !wait_readable(socket_, std::chrono::milliseconds(50))) continue;
      if (!ssl_) {
        const auto n = net::receive_some(socket_, {reinterpret_cast<std::uint8_t*>(buffer), size});
        return n ? static_cast<long>(*n) : 0;
      }
      const int n = SSL_read(ssl_, buffer, static_cast<int>(size));
      if (n > 0) return n;
      const int error = SSL_get_error(ssl_, n);
      // WANT_READ can mean that only a part of a TLS record has come in: go round again, with a
      // new look at the stop flag.
      if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) return 0;
    }
  }

  bool write_all(std::string_view bytes) {
    // A send may take only some of the bytes. If 60 of 100 go out, the view shrinks to the last 40
    // and the loop sends those.
    while (!bytes.empty()) {
      long n = 0;
      if (ssl_) {
        n = SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()));
      } else {
        const auto sent = net::send_some(socket_, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        n = sent ? static_cast<long>(*sent) : 0;
      }
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

 private:
  net::SocketHandle socket_;
  SSL* ssl_;
};

// Reads one request; false at the end of the connection or on a malformed request.
bool read_request(Stream& stream, std::string& pending, TestHttpRequest& request,
                  const TestHttpServer::State& server) {
  char buffer[16384];
  size_t header_end;
  // `pending` belongs to the caller and outlasts this call. It may already hold the whole next
  // request, in which case nothing is read from the stream here.
  while ((header_end = pending.find("\r\n\r\n")) == std::string::npos) {
    const long n = stream.read(buffer, sizeof buffer, server);
    if (n <= 0) return false;
    pending.append(buffer, static_cast<size_t>(n));
  }
  const std::string head = pending.substr(0, header_end);
  // The 4 is the length of the blank line's "\r\n\r\n"; what remains is the body and perhaps later
  // requests.
  pending.erase(0, header_end + 4);

  size_t line_end = head.find("\r\n");
  const std::string request_line = head.substr(0, line_end);
  const size_t sp1 = request_line.find(' ');
  const size_t sp2 = request_line.find(' ', sp1 + 1);
  // Checking after both searches is enough: without any space, sp1 + 1 wraps to 0 and the second
  // search finds nothing either.
  if (sp1 == std::string::npos || sp2 == std::string::npos) return false;
  // The caller passes the same object for each request, so the headers of the previous one must
  // go.
  request = {};
  request.method = request_line.substr(0, sp1);
  // For "GET /a HTTP/1.1" sp1 is 3 and sp2 is 6, so the target is the 2 characters from position
  // 4, "/a".
  request.target = request_line.substr(sp1 + 1, sp2 - sp1 - 1);
  // line_end stands at the line break before the next header. The head was cut before its final
  // break, so the last header runs to the end of the string and ends the loop.
  while (line_end != std::string::npos) {
    const size_t start = line_end + 2;
    line_end = head.find("\r\n", start);
    const std::string line = head.substr(start, line_end == std::string::npos ? std::string::npos : line_end - start);
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    size_t value_start = colon + 1;
    while (value_start < line.size() && line[value_start] == ' ') ++value_start;
    request.headers.emplace_back(line.substr(0, colon), line.substr(value_start));
  }
  const std::string length_text = request.header("Content-Length");
  // The body's length comes from this header alone; without it the body is empty.
  const size_t length = length_text.empty() ? 0 : std::stoul(length_text);
  while (pending.size() < length) {
    const long n = stream.read(buffer, sizeof buffer, server);
    if (n <= 0) return false;
    pending.append(buffer, static_cast<size_t>(n));
  }
  request.body = pending.substr(0, length);
  pending.erase(0, length);
  return true;
}

std::string render_response(const TestHttpResponse& response) {
  std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + reason_phrase(response.status) + "\r\n";
  for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
  // Lets the client find the end of the body on a connection that stays open. Handlers should not
  // set this header, since theirs would be sent as well.
  out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n\r\n";
  out += response.body;
  return out;
}

}  // namespace

std::string TestHttpRequest::header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (iequals(n, name)) return v;
  }
  return {};
}

void TestHttpServer::State::serve(net::SocketHandle socket, int connection) {
  SSL* ssl = nullptr;
  if (tls) {
    ssl = SSL_new(ssl_context);
    SSL_set_fd(ssl, static_cast<int>(socket));
  }
  Stream stream(socket, ssl);
  if (ssl) {
    // The accepted socket blocks with a short receive time-out, so the handshake can be left
    // when the server stops.
    for (;;) {
      const int r = SSL_accept(ssl);
      if (r == 1) break;
      const int error = SSL_get_error(ssl, r);
      // Where a timed-out receive is reported as WANT_READ, the handshake is tried again until the
      // server stops. On return the Stream's destructor releases the SSL object and the socket.
      if ((error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) || should_stop()) {
        ERR_clear_error();
        return;
      }
    }
  }
  std::string pending;
  TestHttpRequest request;
  while (read_request(stream, pending, request, *this)) {
    request.connection = connection;
    // Runs without the lock, so handlers of different connections can run at the same time and
    // must guard what they share.
    TestHttpResponse response = handler(request);
    {
      // Recorded before the reply is written: a client that has its answer will find the request
      // in requests().
      std::lock_guard lock(mutex);
      requests.push_back(request);
    }
    if (!stream.write_all(render_response(response))) return;
    // Otherwise the connection is kept for the next request, as is the default in HTTP/1.1.
    if (iequals(request.header("Connection"), "close")) return;
  }
}

void TestHttpServer::State::accept_loop() {
  while (!should_stop()) {
    if (!wait_readable(listener, std::chrono::milliseconds(50))) continue;
    const net::SocketHandle socket = accept_connection(listener);
    if (socket == net::invalid_socket) continue;
    set_socket_timeouts(socket, receive_slice, std::chrono::seconds(5));
    std::lock_guard lock(mutex);
    const int connection = ++accepted;
    connections.emplace_back([this, socket, connection] { serve(socket, connection); });
  }
}

base::Result<std::unique_ptr<TestHttpServer>> TestHttpServer::start(TestHttpHandler handler,
                                                                    TestHttpServerOptions options) {
  auto state = std::make_unique<State>();
  state->handler = std::move(handler);
  state->deadline = Clock::now() + options.lifetime;
  if (options.tls) {
    state->tls = true;
    state->ssl_context = SSL_CTX_new(TLS_server_method());
    if (SSL_CTX_use_certificate_chain_file(state->ssl_context, options.tls->cert_file.string().c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(state->ssl_context, options.tls->key_file.string().c_str(), SSL_FILETYPE_PEM) != 1) {
      ERR_clear_error();
      SSL_CTX_free(state->ssl_context);
      return base::Error{"cannot load the server certificate " + options.tls->cert_file.string()};
    }
  }
  // A client that hangs up must not end the test process: listen_loopback sees to that.
  auto listener = listen_loopback(64, options.port);
  if (!listener) {
    // State does not free the context itself, and there is no TestHttpServer yet whose stop()
    // would do it.
    if (state->ssl_context) SSL_CTX_free(state->ssl_context);
    return listener.take_error();
  }
  state->listener = listener->socket;
  state->port = listener->port;
  // Moving the unique_ptr into the server below does not move the State, so this pointer stays
  // valid for the thread.
  State* raw = state.get();
  state->acceptor = std::thread([raw] { raw->accept_loop(); });
  return std::unique_ptr<TestHttpServer>(new TestHttpServer(std::move(state)));
}

TestHttpServer::TestHttpServer(std::unique_ptr<State> state) : state_(std::move(state)) {}

TestHttpServer::~TestHttpServer() { stop(); }

std::uint16_t TestHttpServer::port() const { return state_->port; }

std::string TestHttpServer::base_url() const {
  return std::string(state_->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(state_->port);
}

std::vector<TestHttpRequest> TestHttpServer::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

void TestHttpServer::stop() {
  state_->stopping = true;
  // The acceptor goes first: once it is joined, no new connection thread can be added behind the
  // swap below.
  if (state_->acceptor.joinable()) state_->acceptor.join();
  std::list<std::thread> connections;
  {
    std::lock_guard lock(state_->mutex);
    connections.swap(state_->connections);
  }
  // Joined without the mutex, because serve() locks it to record a request and would otherwise
  // never finish.
  for (auto& t : connections) t.join();
  if (state_->listener != net::invalid_socket) {
    net::close_socket(state_->listener);
    state_->listener = net::invalid_socket;
  }
  // Connection threads create their SSL objects from this context, so it is freed after they are
  // joined. The null makes a second stop() harmless here.
  if (state_->ssl_context) {
    SSL_CTX_free(state_->ssl_context);
    state_->ssl_context = nullptr;
  }
}

}  // namespace qlm::testpeer

/*
 * Accepts WebSocket connections on loopback, in the clear or over TLS, on one thread that runs an
 * Asio io_context. Each connection becomes a Session, which reads an HTTP request and goes one of
 * three ways: a plain request is answered by the plain handler, an upgraded connection is handed
 * to the test as a RelayLink, or, when forwarding, its data is copied to and from the TCP server
 * named in the target. Link methods called on the test's threads post their work to the peer's
 * thread and wait for it, while received messages come back through an Inbox.
 */
#include <utility>  // before Asio: GCC 12 in C++20 mode needs it

#include "testpeer/test_relay_peer.hpp"

#include "net/socket.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace qlm::testpeer {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using beast::error_code;

using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// Bounds the TLS handshake and the wait for a request, and also how long a test's thread waits in
// run().
constexpr std::chrono::seconds operation_limit{5};

// What a connection shares with the peer's thread: the messages it received and its end.
struct Inbox {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<Bytes> messages;
  // May be set while messages are still queued; receive() hands those out first.
  bool ended = false;

  void push(Bytes message) {
    {
      std::lock_guard lock(mutex);
      messages.push_back(std::move(message));
    }
    arrived.notify_all();
  }
  void end() {
    {
      std::lock_guard lock(mutex);
      ended = true;
    }
    arrived.notify_all();
  }
};

}  // namespace

// Shared by the peer, its sessions and the pending accept, so that it outlasts whichever of them
// ends last.
struct TestRelayPeer::State : std::enable_shared_from_this<TestRelayPeer::State> {
  // Declared before the acceptor and the timer, which are built on it and must be destroyed before
  // it. The 1 tells Asio that a single thread runs it.
  asio::io_context io{1};
  std::optional<asio::ssl::context> tls;
  tcp::acceptor acceptor{io};
  asio::steady_timer lifetime{io};
  std::thread thread;
  // Set on the peer's thread and read on the test's threads without the mutex.
  std::atomic<bool> stopped{false};
  std::uint16_t port = 0;
  bool forward = false;
  TestHttpHandler plain_http;

  std::mutex mutex;  // guards the fields below
  std::condition_variable ready_changed;
  std::deque<std::unique_ptr<RelayLink>> ready;
  std::vector<std::string> targets;
  std::vector<std::function<void()>> closers;  // close each connection's socket

  void accept_next();
  void shut_down();  // on the peer's thread
  void hand_over(std::unique_ptr<RelayLink> link) {
    {
      std::lock_guard lock(mutex);
      ready.push_back(std::move(link));
    }
    ready_changed.notify_all();
  }
};

namespace {

using State = TestRelayPeer::State;

// Handlers run one at a time on the peer's thread, so the streams and buffers need no lock. Each
// pending callback holds a shared pointer to the session: when one returns without starting
// another operation, and no Link or other callback holds the session, it is destroyed along with
// its socket.
template <class Stream>
class Session : public std::enable_shared_from_this<Session<Stream>> {
 public:
  template <class... Args>
  Session(std::shared_ptr<State> state, Args&&... args) : state_(std::move(state)), ws_(std::forward<Args>(args)...) {}

  void start() {
    if constexpr (std::is_same_v<Stream, TlsStream>) {
      beast::get_lowest_layer(ws_).expires_after(operation_limit);
      ws_.next_layer().async_handshake(asio::ssl::stream_base::server,
                                       [self = this->shared_from_this()](const error_code& error) {
                                         if (!error) self->read_request();
                                       });
    } else {
      read_request();
    }
  }

  // Call it on the peer's thread only, as the sockets are in use there. Pending operations then
  // complete with an error, which lets go of the session.
  void close_socket() {
    error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
    server_.close(ignored);
  }

  Inbox& inbox() { return inbox_; }
  const std::string& target() const { return target_; }

  // Runs `operation` (which calls its completion with success or failure) on the peer's thread
  // and waits for it.
  template <class Operation>
  bool run(Operation operation) {
    // Must not be called from the peer's thread, which would then wait for work that only it can
    // do.
    if (state_->stopped) return false;
    // Shared because the wait below can give up first; the operation may still complete later and
    // needs a promise to set.
    auto done = std::make_shared<std::promise<bool>>();
    auto outcome = done->get_future();
    asio::post(state_->io, [self = this->shared_from_this(), done, operation]() mutable {
      operation([done](bool ok) { done->set_value(ok); });
    });
    return outcome.wait_for(operation_limit) == std::future_status::ready && outcome.get();
  }

  websocket::stream<Stream>& ws() { return ws_; }

 private:
  void read_request() {
    beast::get_lowest_layer(ws_).expires_after(operation_limit);
    http::async_read(ws_.next_layer(), buffer_, request_, [self = this->shared_from_this()](const error_code& error, std::size_t) {
      if (error) return;
      // The limit would otherwise go on counting and cut off a WebSocket connection that is merely
      // quiet.
      beast::get_lowest_layer(self->ws_).expires_never();
      if (!websocket::is_upgrade(self->request_)) return self->answer_plain();
      self->target_ = std::string(self->request_.target());
      {
        std::lock_guard lock(self->state_->mutex);
        // Noted before the handshake is answered, so a client that sees its connection open can
        // rely on the target being listed.
        self->state_->targets.push_back(self->target_);
      }
      // The upgrade request has already been taken off the stream, so it is passed in rather than
      // read again.
      self->ws_.async_accept(self->request_, [self](const error_code& accept_error) {
        if (accept_error) return;
        if (self->state_->forward) return self->connect_server();
        // Reading starts before the test has the link and goes on without it: Beast answers pings
        // and Close frames only while a read is active.
        self->read();
        self->state_->hand_over(self->make_link());
      });
    });
  }

  void read() {
    ws_.async_read(buffer_, [self = this->shared_from_this()](const error_code& error, std::size_t) {
      if (error) return self->inbox_.end();
      // Text messages are read and dropped; only binary ones reach the inbox.
      if (self->ws_.got_binary()) {
        const auto data = self->buffer_.cdata();
        const auto* bytes = static_cast<const std::uint8_t*>(data.data());
        self->inbox_.push(Bytes(bytes, bytes + data.size()));
      }
      // async_read appends to the buffer, so without this the next message would start with the
      // old one.
      self->buffer_.consume(self->buffer_.size());
      self->read();
    });
  }

  std::unique_ptr<RelayLink> make_link();

  // A plain HTTP request: answered by the plain handler, then the next one is read while the
  // client keeps the connection.
  void answer_plain() {
    if (!state_->plain_http) return close_socket();
    TestHttpRequest request;
    request.method = std::string(request_.method_string());
    request.target = std::string(request_.target());
    for (const auto& field : request_) request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    request.body = request_.body();
    // Runs on the peer's thread: all other connections wait until the handler returns.
    const TestHttpResponse reply = state_->plain_http(request);
    // async_write only refers to the response, so the callback shares ownership until the write is
    // done.
    auto response = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(reply.status),
                                                                         request_.version());
    for (const auto& [name, value] : reply.headers) response->set(name, value);
    response->body() = reply.body;
    response->keep_alive(request_.keep_alive());
    // Sets Content-Length from the body, so it has to come after the body is assigned.
    response->prepare_payload();
    request_ = {};
    http::async_write(ws_.next_layer(), *response,
                      [self = this->shared_from_this(), response](const error_code& error, std::size_t) {
                        if (error || !response->keep_alive()) return self->close_socket();
                        self->read_request();
                      });
  }

  // Forwarding: connects to the target's server, then copies both ways until either side ends.
  void connect_server() {
    const std::string prefix = "/ws/";
    const size_t colon = target_.rfind(':');
    if (!target_.starts_with(prefix) || colon == std::string::npos || colon < prefix.size()) {
      return ws_.async_close(websocket::close_code::policy_error, [self = this->shared_from_this()](const error_code&) {});
    }
    const std::string host = target_.substr(prefix.size(), colon - prefix.size());
    const std::string port = target_.substr(colon + 1);
    // Destroying a resolver cancels its lookup; the callback's copy of the pointer keeps it alive
    // until then.
    auto resolver = std::make_shared<tcp::resolver>(state_->io);
    resolver->async_resolve(host, port, [self = this->shared_from_this(), resolver](const error_code& error,
                                                                                   tcp::resolver::results_type found) {
      if (error) return self->close_client();
      asio::async_connect(self->server_, found, [self](const error_code& connect_error, const tcp::endpoint&) {
        if (connect_error) return self->close_client();
        // The two loops run side by side. Each starts its next read only after its write is done,
        // so a WebSocket stream has one read and one write in progress, which Beast permits.
        self->client_to_server();
        self->server_to_client();
      });
    });
  }

  void client_to_server() {
    ws_.async_read(buffer_, [self = this->shared_from_this()](const error_code& error, std::size_t) {
      error_code ignored;
      // Shutting down the server's side ends the read pending in server_to_client(), so that the
      // other loop finishes too.
      if (error) return static_cast<void>(self->server_.shutdown(tcp::socket::shutdown_both, ignored));
      asio::async_write(self->server_, self->buffer_.data(), [self](const error_code& write_error, std::size_t) {
        if (write_error) return self->close_client();
        // Only now may the bytes go, since the write was still using them.
        self->buffer_.consume(self->buffer_.size());
        self->client_to_server();
      });
    });
  }

  void server_to_client() {
    server_.async_read_some(asio::buffer(chunk_), [self = this->shared_from_this()](const error_code& error, std::size_t n) {
      if (error) return self->close_client();
      // Each chunk becomes one binary message, whatever the server's own writes were: 100000 bytes
      // arrive as at least two messages, as a chunk holds 65536.
      self->ws_.binary(true);
      self->ws_.async_write(asio::buffer(self->chunk_.data(), n), [self](const error_code& write_error, std::size_t) {
        if (!write_error) self->server_to_client();
      });
    });
  }

  void close_client() {
    ws_.async_close(websocket::close_code::normal, [self = this->shared_from_this()](const error_code&) {});
  }

  std::shared_ptr<State> state_;
  websocket::stream<Stream> ws_;
  beast::flat_buffer buffer_;
  http::request<http::string_body> request_;
  std::string target_;
  Inbox inbox_;
  // Built from state_, which therefore has to stay declared above it.
  tcp::socket server_{state_->io};  // forwarding only
  std::array<std::uint8_t, 65536> chunk_{};
};

// The test's handle on one session.
template <class Stream>
class Link final : public RelayLink {
 public:
  explicit Link(std::shared_ptr<Session<Stream>> session) : session_(std::move(session)) {}
  // Dropping a link closes the connection, which can take up to operation_limit if the client does
  // not answer the Close.
  ~Link() override { close(); }

  const std::string& target() const override { return session_->target(); }

  bool send(ByteView chunk) override { return write(Bytes(chunk.begin(), chunk.end()), true); }
  bool send_text(const std::string& text) override { return write(Bytes(text.begin(), text.end()), false); }

  // True means that the ping was written, not that a pong came back.
  bool send_ping() override {
    return session_->run([s = session_.get()](auto done) {
      s->ws().async_ping({}, [done](const error_code& error) { done(!error); });
    });
  }

  std::optional<Bytes> receive(std::chrono::milliseconds timeout) override {
    Inbox& inbox = session_->inbox();
    std::unique_lock lock(inbox.mutex);
    // The end of the connection wakes the wait too, so a test need not sit out the time-out.
    inbox.arrived.wait_for(lock, timeout, [&] { return !inbox.messages.empty() || inbox.ended; });
    // Both a time-out and the end of the connection give nullopt; ended() tells them apart.
    if (inbox.messages.empty()) return std::nullopt;
    Bytes message = std::move(inbox.messages.front());
    inbox.messages.pop_front();
    return message;
  }

  bool ended() override {
    Inbox& inbox = session_->inbox();
    std::lock_guard lock(inbox.mutex);
    // With two messages queued when the client closes, this stays false until both have been
    // received.
    return inbox.ended && inbox.messages.empty();
  }

  void close() override {
    if (closed_) return;
    // Set before the work starts, so the destructor does nothing after an explicit close().
    closed_ = true;
    if (ended()) {  // the client is gone: no Close handshake to wait for
      session_->run([s = session_.get()](auto done) {
        s->close_socket();
        done(true);
      });
      return;
    }
    session_->run([s = session_.get()](auto done) {
      s->ws().async_close(websocket::close_code::normal, [done](const error_code& error) { done(!error); });
    });
  }

 private:
  bool write(Bytes bytes, bool binary) {
    // The write only refers to these bytes, and run() may return before it is done, so the
    // callback keeps them alive.
    auto message = std::make_shared<Bytes>(std::move(bytes));
    return session_->run([s = session_.get(), message, binary](auto done) {
      // Sets the type for the message that follows; done on the peer's thread, right before its
      // write.
      s->ws().binary(binary);
      s->ws().async_write(asio::buffer(*message), [done, message](const error_code& error, std::size_t) { done(!error); });
    });
  }

  std::shared_ptr<Session<Stream>> session_;
  bool closed_ = false;
};

// Defined here because it needs the complete Link, which in turn needs Session.
template <class Stream>
std::unique_ptr<RelayLink> Session<Stream>::make_link() {
  return std::make_unique<Link<Stream>>(this->shared_from_this());
}

template <class Stream, class... Args>
void start_session(const std::shared_ptr<State>& state, Args&&... args) {
  auto session = std::make_shared<Session<Stream>>(state, std::forward<Args>(args)...);
  {
    std::lock_guard lock(state->mutex);
    // A weak pointer, because the list is not cleared until shut-down and would otherwise keep
    // finished sessions alive.
    state->closers.push_back([weak = std::weak_ptr<Session<Stream>>(session)] {
      if (auto alive = weak.lock()) alive->close_socket();
    });
  }
  session->start();
}

}  // namespace

void TestRelayPeer::State::accept_next() {
  acceptor.async_accept([self = shared_from_this()](const error_code& error, tcp::socket socket) {
    // Closing the acceptor completes the pending accept with an error. Returning without a new
    // accept ends the chain and releases its hold on the State.
    if (error || self->stopped) return;
    if (self->tls) start_session<TlsStream>(self, std::move(socket), *self->tls);
    else start_session<PlainStream>(self, std::move(socket));
    self->accept_next();
  });
}

// Closing the acceptor, the timer and the sockets leaves io.run() without work, so it returns and
// the thread can be joined. A second call finds no closers left.
void TestRelayPeer::State::shut_down() {
  stopped = true;
  error_code ignored;
  acceptor.close(ignored);
  lifetime.cancel();
  std::vector<std::function<void()>> close_all;
  {
    // Also keeps accept() from missing the end: `stopped` was set before this lock, so a waiting
    // thread either sees it or is already waiting when the notification comes.
    std::lock_guard lock(mutex);
    close_all.swap(closers);
  }
  for (auto& close : close_all) close();
  ready_changed.notify_all();
}

TestRelayPeer::TestRelayPeer(std::shared_ptr<State> state) : state_(std::move(state)) {}

TestRelayPeer::~TestRelayPeer() { stop(); }

base::Result<std::unique_ptr<TestRelayPeer>> TestRelayPeer::start(TestRelayOptions options) {
  net::init_sockets();
  auto state = std::make_shared<State>();
  state->forward = options.forward;
  state->plain_http = std::move(options.plain_http);
  error_code error;
  if (options.tls) {
    state->tls.emplace(asio::ssl::context::tls_server);
    state->tls->use_certificate_chain_file(options.tls->cert_file.string(), error);
    if (!error) state->tls->use_private_key_file(options.tls->key_file.string(), asio::ssl::context::pem, error);
    if (error) return base::Error{"relay peer: " + error.message()};
  }
  const tcp::endpoint loopback(asio::ip::make_address("127.0.0.1"), 0);
  state->acceptor.open(loopback.protocol(), error);
  if (!error) state->acceptor.bind(loopback, error);
  if (!error) state->acceptor.listen(16, error);
  if (error) return base::Error{"relay peer: " + error.message()};
  // The endpoint was bound with port 0, so the real port is known only now.
  state->port = state->acceptor.local_endpoint().port();
  // The accept and the timer are queued before the thread starts; with nothing to do, io.run()
  // would return at once.
  state->accept_next();
  state->lifetime.expires_after(options.lifetime);
  // A raw pointer, since a shared one stored in the State's own io_context would make the State
  // hold itself.
  state->lifetime.async_wait([raw = state.get()](const error_code& timer_error) {
    // shut_down() cancels the timer, which arrives here as an error and must not start it again.
    if (!timer_error) raw->shut_down();
  });
  state->thread = std::thread([raw = state.get()] { raw->io.run(); });
  return std::unique_ptr<TestRelayPeer>(new TestRelayPeer(std::move(state)));
}

std::uint16_t TestRelayPeer::port() const { return state_->port; }

std::string TestRelayPeer::base_url() const {
  // Clients append "/host:port" when forwarding, which gives the "/ws/" prefix that
  // connect_server() looks for.
  return std::string(state_->tls ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(state_->port) + "/ws";
}

std::unique_ptr<RelayLink> TestRelayPeer::accept(std::chrono::milliseconds timeout) {
  std::unique_lock lock(state_->mutex);
  state_->ready_changed.wait_for(lock, timeout, [&] { return !state_->ready.empty() || state_->stopped; });
  // Null after a time-out or a stop. With forwarding on, no link is handed over, so the result is
  // null then as well.
  if (state_->ready.empty()) return nullptr;
  auto link = std::move(state_->ready.front());
  state_->ready.pop_front();
  return link;
}

std::vector<std::string> TestRelayPeer::targets() const {
  std::lock_guard lock(state_->mutex);
  return state_->targets;
}

void TestRelayPeer::stop() {
  // The thread is no longer joinable after the first call, so later ones return here.
  if (!state_->thread.joinable()) return;
  // If the lifetime has already ended the loop, this call is not run, but the timer has done the
  // same work and the join returns.
  asio::post(state_->io, [raw = state_.get()] { raw->shut_down(); });
  state_->thread.join();
  std::lock_guard lock(state_->mutex);
  // Links nobody took hold their sessions, and those hold the State, so they must be dropped to
  // free it. Their close() does not wait, because run() returns at once when `stopped` is set.
  state_->ready.clear();
}

}  // namespace qlm::testpeer

// The WebSocket path of the game connection: the socket thread connects to the relay with our own
// socket layer, then runs the TLS and WebSocket handshakes and the message loop on an io_context
// of its own. This is the only file of the library that sees Boost.Asio and Boost.Beast.
#include <utility>  // before Asio: GCC 12 in C++20 mode needs it

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <optional>
#include <string>

#include <fmt/format.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <sys/socket.h>
#endif

#include "base/log.hpp"
#include "net/account_address.hpp"
#include "net/connection.hpp"
#include "net/http_client.hpp"
#include "net/ip_address.hpp"
#include "net/relay_address.hpp"
#include "net/tls_config.hpp"

namespace qlm::net {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using beast::error_code;

constexpr std::chrono::milliseconds connect_timeout{10'000};
constexpr std::chrono::seconds handshake_timeout{15};
constexpr std::chrono::milliseconds send_cadence{5};
// How often the socket thread looks whether the connection was closed from another thread.
constexpr std::chrono::milliseconds close_watch_period{10};

using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// The stream ended: the server's Close, the end of the bytes, or a TLS stream cut off.
bool is_stream_end(const error_code& error) {
  return error == websocket::error::closed || error == asio::error::eof ||
         error == asio::ssl::error::stream_truncated;
}

tcp::socket adopt_socket(asio::io_context& io, SocketHandle handle) {
  sockaddr_storage local{};
  socklen_t size = sizeof local;
  const bool v6 = ::getsockname(handle, reinterpret_cast<sockaddr*>(&local), &size) == 0 &&
                  local.ss_family == AF_INET6;
  return tcp::socket(io, v6 ? tcp::v6() : tcp::v4(), handle);
}

// The handshakes and the message loop over one stream type. Every handler runs on the socket
// thread; the first end text stops the io_context. A close from another thread only marks the
// slot and shuts its duplicate handle down, which does not end Asio's pending operations on every
// system: a timer here watches the slot, and this thread closes its own socket.
template <class Stream>
class WebSocketSession {
 public:
  template <class... Args>
  WebSocketSession(asio::io_context& io, SocketThreadData& data, const RelayUri& uri, std::string shown_url,
                   Args&&... stream_args)
      : io_(io),
        data_(data),
        uri_(uri),
        shown_url_(std::move(shown_url)),
        ws_(std::forward<Args>(stream_args)...),
        cadence_(io),
        close_watch_(io),
        room_watch_(io) {}

  // Runs until the loop ends; returns the end text.
  std::string run() {
    watch_for_close();
    if constexpr (std::is_same_v<Stream, TlsStream>) {
      beast::get_lowest_layer(ws_).expires_after(handshake_timeout);
      ws_.next_layer().async_handshake(asio::ssl::stream_base::client, [this](const error_code& error) {
        if (error) return end(fmt::format("{}: {}", shown_url_, tls_failure_text(error)));
        websocket_handshake();
      });
    } else {
      websocket_handshake();
    }
    io_.run();
    return end_text_.empty() ? std::string(clean_end_text) : end_text_;
  }

  websocket::stream<Stream>& stream() { return ws_; }

 private:
  // A certificate the client would not trust says so: the relay was reached.
  std::string tls_failure_text(const error_code& error) {
    const long verified = SSL_get_verify_result(ws_.next_layer().native_handle());
    if (verified == X509_V_OK) return error.message();
    return fmt::format("{} ({})", kCertificateRefusedWords, X509_verify_cert_error_string(verified));
  }

  void websocket_handshake() {
    beast::get_lowest_layer(ws_).expires_never();  // the WebSocket's own time-outs take over
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = handshake_timeout;
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws_.set_option(timeouts);
    ws_.async_handshake(uri_.authority(), uri_.target, [this](const error_code& error) {
      if (error) return end(fmt::format("{}: {}", shown_url_, error.message()));
      ws_.binary(true);
      data_.events.send(event::Connected{});
      read();
      pump();
    });
  }

  void read() {
    reading_ = true;
    ws_.async_read(incoming_, [this](const error_code& error, std::size_t) {
      reading_ = false;
      if (ended_) return;
      if (error) {
        stream_end_ = is_stream_end(error) ? std::string(server_closed_text) : error.message();
      } else if (ws_.got_binary()) {
        const auto bytes = incoming_.cdata();
        data_.events.count_received(bytes.size());
        frames_.append(proto::ByteView(static_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
      }
      // Text messages are dropped; pings are answered by the WebSocket itself.
      incoming_.consume(incoming_.size());
      deliver_and_read();
    });
  }

  // Delivers the buffered frames the backlog has room for, then reads on: behind the game only
  // ahead as far as `read_ahead_bytes`, while a timer looks for room. After the stream's end the
  // frames before it still go out, then the connection ends.
  void deliver_and_read() {
    if (ended_) return;
    Delivery delivery = deliver_frames(data_.events, frames_);
    if (delivery.bad) return end(std::move(*delivery.bad));
    if (delivery.held) watch_for_room();
    if (stream_end_) {
      if (!delivery.held) end(std::move(*stream_end_));
      return;
    }
    if (!reading_ && (!delivery.held || frames_.unread().size() < read_ahead_bytes)) read();
  }

  void watch_for_room() {
    if (watching_room_) return;
    watching_room_ = true;
    room_watch_.expires_after(send_cadence);
    room_watch_.async_wait([this](const error_code& error) {
      watching_room_ = false;
      if (!error) deliver_and_read();
    });
  }

  // Writes what is queued, one binary message per frame; when nothing is, looks again after the
  // cadence, and sends a Close without status once every sender is gone.
  void pump() {
    if (ended_) return;
    if (auto frame = data_.outgoing.try_recv()) {
      writing_ = std::move(*frame);
      ws_.async_write(asio::buffer(writing_), [this](const error_code& error, std::size_t) {
        if (ended_) return;
        if (error) return end(error.message());
        pump();
      });
      return;
    }
    if (data_.outgoing.disconnected()) {
      ws_.async_close(websocket::close_reason(), [this](const error_code&) { end(std::string(clean_end_text)); });
      return;
    }
    cadence_.expires_after(send_cadence);
    cadence_.async_wait([this](const error_code& error) {
      if (!error) pump();
    });
  }

  void watch_for_close() {
    if (data_.slot->closed()) {
      beast::get_lowest_layer(ws_).close();  // cancels what is pending on the socket
      return end(std::string(clean_end_text));
    }
    close_watch_.expires_after(close_watch_period);
    close_watch_.async_wait([this](const error_code& error) {
      if (!error && !ended_) watch_for_close();
    });
  }

  void end(std::string text) {
    if (ended_) return;
    ended_ = true;
    end_text_ = std::move(text);
    io_.stop();
  }

  asio::io_context& io_;
  SocketThreadData& data_;
  const RelayUri& uri_;
  std::string shown_url_;
  websocket::stream<Stream> ws_;
  asio::steady_timer cadence_;
  asio::steady_timer close_watch_;
  asio::steady_timer room_watch_;
  beast::flat_buffer incoming_;
  proto::ReceiveBuffer frames_;
  proto::Bytes writing_;
  std::optional<std::string> stream_end_;  // read, with frames before it perhaps still held
  bool reading_ = false;
  bool watching_room_ = false;
  bool ended_ = false;
  std::string end_text_;
};

// Server name and host-name (or address) verification for the relay's certificate.
void expect_server(SSL* ssl, const std::string& host) {
  if (parse_ip_address(host)) {
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str());
  } else {
    SSL_set_tlsext_host_name(ssl, host.c_str());
    SSL_set1_host(ssl, host.c_str());
  }
}

}  // namespace

std::string run_websocket(SocketThreadData& data) {
  const std::string& relay = *data.relay;
  if (!is_host_syntax(data.host)) {
    return fmt::format("{}/{}:{}: the world server's host is not a host name", url_for_display(relay),
                       base::escape_for_log(data.host), data.port);
  }
  const std::string url = relay_url(relay, data.host, data.port);
  const std::string shown = url_for_display(url);
  auto parsed = parse_relay_uri(url);
  if (!parsed) return fmt::format("{}: {}", shown, parsed.error().text);
  const RelayUri& uri = *parsed;
  if (!uri.host) return fmt::format("{}: no host", shown);

  const std::string host = uri.bare_host();
  auto connected = tcp_connect(host, uri.effective_port(), connect_timeout, data.slot.get());
  if (!connected) return connect_failed_text(*uri.host, uri.effective_port(), connected.error().text);
  const SocketHandle socket = *connected;

  // The slot holds a duplicate, so that a close shuts the socket down under the WebSocket.
  auto duplicate = duplicate_socket(socket);
  if (!duplicate) {
    close_socket(socket);
    return duplicate.error().text;
  }
  if (!data.slot->store(*duplicate)) {
    close_socket(*duplicate);
    close_socket(socket);
    return std::string(clean_end_text);
  }

  const auto tls = tls_client_config();
  asio::io_context io(1);
  tcp::socket adopted = adopt_socket(io, socket);
  if (uri.secure()) {
    asio::ssl::context context(asio::ssl::context::tls_client);
    tls->configure(context.native_handle());
    WebSocketSession<TlsStream> session(io, data, uri, shown, std::move(adopted), context);
    expect_server(session.stream().next_layer().native_handle(), host);
    return session.run();
  }
  WebSocketSession<PlainStream> session(io, data, uri, shown, std::move(adopted));
  return session.run();
}

}  // namespace qlm::net

#pragma once
// The account service's HTTP client: form POSTs and GETs that run on a worker thread each (owned
// by its reply slot, which stops and joins it when let go) and land in the slot, over one shared
// agent (libcurl) that never uses a proxy, verifies the peer and its host name against the shared
// TLS configuration, caps reply bodies, and follows at most five redirects without ever carrying a
// form body to another origin.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "net/reply_slot.hpp"

namespace qlm::base {
class StopSignal;
}

namespace qlm::net {

class TlsClientConfig;

// Words of the failure texts for faults on the server's side, which callers tell apart from a
// server that cannot be reached: a reply over the cap, a certificate that failed verification (of
// the account service, or of the game's WebSocket relay), a redirect refused or one too many, and
// a reply that began but was cut off by the time-out.
inline constexpr std::string_view kReplyTooLargeWords = "the reply is larger than";
inline constexpr std::string_view kCertificateRefusedWords = "the server's certificate could not be verified";
inline constexpr std::string_view kRedirectRefusedWords = "refused a redirect";
inline constexpr std::string_view kTooManyRedirectsWords = "too many redirects";
inline constexpr std::string_view kReplyCutOffWords = "the reply began but did not end in time";

struct FormField {
  std::string name;
  std::string value;
};

// name1=value1&name2=value2, every name and value escaped by form_escape.
std::string form_urlencode(std::span<const FormField> fields);
// Appends one escaped name or value: A-Z a-z 0-9 - . _ ~ stay, a space becomes "+", every other
// byte "%XX" with upper-case hexadecimal digits.
void form_escape(std::string_view text, std::string& out);

// Sets up the HTTP library for the process; call once at start-up before any other thread
// runs (later calls do nothing).
void http_global_init();
// The other end, once at exit after every request thread has been joined: lets go of the shared
// agent and tears the HTTP library down.
void shut_down_http();

struct HttpAgentSettings {
  std::chrono::milliseconds connect_timeout{30'000};  // per connection attempt
  std::chrono::milliseconds post_timeout{20'000};     // whole request, redirects included
  std::chrono::milliseconds get_timeout{30'000};
  int max_redirects = 5;
  std::size_t max_post_reply_bytes = 10 * 1024 * 1024;
  std::size_t max_get_reply_bytes = 64 * 1024 * 1024;
  std::size_t max_idle_connections = 100;
};

// One HTTP client with its pool of kept-alive connections; safe to use from many threads.
class HttpAgent {
 public:
  explicit HttpAgent(std::shared_ptr<const TlsClientConfig> tls, HttpAgentSettings settings = {});
  ~HttpAgent();
  HttpAgent(const HttpAgent&) = delete;
  HttpAgent& operator=(const HttpAgent&) = delete;

  // Blocking form POST: the reply text (UTF-8, invalid sequences replaced), also for a status
  // of 400 or above when the body begins with "<" after white space; else an error text,
  // "<url>: status code <n>" for such a status. A requested `stop` ends the request early with
  // an error.
  base::Result<std::string> post_form(std::string_view url, std::string_view body,
                                      base::StopSignal* stop = nullptr);
  // Blocking GET: the reply bytes; for a status of 400 or above the error text
  // "<final url>: status code <n>[ (redirected from <url>)]".
  base::Result<Bytes> get(std::string_view url, base::StopSignal* stop = nullptr);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The process's shared agent, built on first use with tls_client_config(); shut_down_http lets
// go of it.
std::shared_ptr<HttpAgent> shared_http_agent();

// Blocking requests over the shared agent; they run on the request threads.
base::Result<std::string> http_post_form(std::string_view url, std::string_view body);
base::Result<Bytes> http_get(std::string_view url);

// Runs on a request's thread with its outcome, before the caller can take it from the slot.
using ReplyHook = std::function<void(const base::Result<std::string>&)>;

// Starts the request on a thread of its own and returns its slot at once; dropping the last
// handle on the slot stops the request and waits for its thread. The shared agent is taken
// (built, the first time) on that thread.
std::shared_ptr<ReplySlot> post_form_async(std::string url, std::span<const FormField> fields,
                                           ReplyHook on_reply = {});
std::shared_ptr<BytesReplySlot> get_async(std::string url);
// The same over a given agent (the updater's own, or a test's).
std::shared_ptr<ReplySlot> post_form_async(std::shared_ptr<HttpAgent> agent, std::string url,
                                           std::span<const FormField> fields);
std::shared_ptr<BytesReplySlot> get_async(std::shared_ptr<HttpAgent> agent, std::string url);

}  // namespace qlm::net

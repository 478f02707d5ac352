/*
 * Carries out blocking POSTs and GETs with libcurl and wraps them in slots that run them on
 * threads of their own. A request borrows a handle from the agent's pool, goes through one
 * transfer per redirect hop under a single deadline, and puts the handle back; post_form and get
 * then turn the status and body into text, bytes or an error. The pool and curl's shared caches
 * are the state that threads have in common, each behind its own locks. Library set-up must come
 * before the first handle, and shutdown after the last one.
 */
#include "net/http_client.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <array>
#include <mutex>
#include <optional>
#include <vector>

#include "base/thread.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "net/account_address.hpp"
#include "net/curl_options.hpp"
#include "net/curl_transfer.hpp"
#include "net/tls_config.hpp"

namespace qlm::net {

using base::Error;
using base::Result;
using Clock = std::chrono::steady_clock;

namespace {

// Spelled out as ASCII ranges so that the locale has no say; the bytes of a multi-byte UTF-8
// character fail the test and get escaped.
bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Collects the body of one hop. over_cap records that the transfer was stopped here on purpose,
// which curl's own code would show as a mere write error.
struct BodySink {
  std::string body;
  std::size_t cap;
  bool over_cap = false;
};

// curl's write callback. The size is checked before appending, so the body never grows past the
// cap: with a cap of 1000 and 990 bytes held, a chunk of 20 is refused whole and the body stays at
// 990.
size_t write_body(char* data, size_t size, size_t count, void* user) {
  auto& sink = *static_cast<BodySink*>(user);
  const size_t n = size * count;
  if (sink.body.size() + n > sink.cap) {
    sink.over_cap = true;
    return 0;  // makes curl stop the transfer
  }
  sink.body.append(data, n);
  return n;
}

// Other 3xx statuses, such as 304, are handed back as ordinary replies.
bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// scheme://host:port of an absolute URL, the port filled in from the scheme; empty if unparsable.
std::string origin_of(const std::string& url) {
  CURLU* parsed = curl_url();
  std::string origin;
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    for (const CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
      char* value = nullptr;
      if (curl_url_get(parsed, part, &value, CURLU_DEFAULT_PORT) == CURLUE_OK && value) {
        origin += value;
        origin += '|';
        // curl_url_get hands over a string that the caller must free.
        curl_free(value);
      }
    }
  }
  curl_url_cleanup(parsed);
  return origin;
}

// Whether the text begins with "<" after any leading Unicode White_Space.
bool starts_with_markup(std::string_view text) {
  size_t offset = 0;
  while (offset < text.size()) {
    // next_code_point moves offset on, so the start is kept for looking at the character itself.
    // Decoding is needed because white space such as U+2003 takes several bytes.
    const size_t start = offset;
    const char32_t c = base::next_code_point(text, offset);
    if (!base::is_white_space(c)) return text[start] == '<';
  }
  return false;
}

// A new slot running `request` on its thread.
template <class Slot>
std::shared_ptr<Slot> run_on_request_thread(typename Slot::Request request) {
  // The slot type cannot be deduced from the request, so callers name it and thereby choose
  // between text and bytes.
  auto slot = std::make_shared<Slot>();
  slot->start(std::move(request));
  return slot;
}

}  // namespace

std::string form_urlencode(std::span<const FormField> fields) {
  std::string out;
  for (const auto& field : fields) {
    // Every field adds at least its "=", so a non-empty out means that a field came before, even
    // one with an empty name: {"", "1"}, {"b", "2"} gives "=1&b=2".
    if (!out.empty()) out += '&';
    form_escape(field.name, out);
    out += '=';
    form_escape(field.value, out);
  }
  return out;
}

void form_escape(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // The unsigned type keeps c >> 4 within 0 to 15 for bytes from 0x80 up. A literal plus becomes
  // %2B and so stays distinct from the plus that stands for a space.
  for (const unsigned char c : text) {
    if (is_unreserved(c)) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
}

void http_global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What one request brought back after any redirects.
struct HttpReply {
  long status = 0;
  std::string body;
  bool body_complete = true;  // false when a failing status came with an unreadable body
  std::string final_url;
  int redirects = 0;
};

// The agent's state. pool_mutex guards idle alone; a handle taken out of the pool belongs to one
// request until release, so transfers run without that lock.
struct HttpAgent::Impl {
  std::shared_ptr<const TlsClientConfig> tls;
  HttpAgentSettings settings;
  CURLSH* share = nullptr;
  // One mutex for each kind of shared data, indexed by curl_lock_data, so that a DNS look-up does
  // not wait for the TLS session cache.
  std::array<std::mutex, CURL_LOCK_DATA_LAST> share_locks;
  std::mutex pool_mutex;
  std::vector<CurlTransferHandle> idle;  // handles keep their last connection alive for reuse

  // Takes the handle returned last, whose connection is the likeliest to be still open. The result
  // can be invalid when creation fails, which request checks.
  CurlTransferHandle acquire() {
    std::lock_guard lock(pool_mutex);
    if (idle.empty()) return CurlTransferHandle::create();
    CurlTransferHandle handle = idle.back();
    idle.pop_back();
    return handle;
  }

  // Keeps the handle for reuse unless it is invalid or the pool is full, in which case its
  // connection ends with it.
  void release(CurlTransferHandle handle) {
    std::lock_guard lock(pool_mutex);
    if (handle.valid() && idle.size() < settings.max_idle_connections) {
      idle.push_back(handle);
    } else {
      handle.destroy();
    }
  }

  // Has to run again after each reset. curl keeps the pointers to sink and error_text, so both
  // must outlive the transfer; the URL it copies.
  void set_common_options(CURL* h, const std::string& url, BodySink& sink, char* error_text,
                          std::chrono::milliseconds remaining) const {
    apply_safe_curl_options(h, *tls, error_text);
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_SHARE, share);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "zarnhollow-client");
    // Redirects are followed by hand, so that a form is never resent to another origin.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_timeout.count()));
    // Zero would mean no time limit to curl, hence the floor of 1 ms.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<int64_t>(1, remaining.count())));
    // With one connection per handle, the limit on pooled handles is also the limit on idle
    // connections.
    curl_easy_setopt(h, CURLOPT_MAXCONNECTS, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    // Lets curl refuse a declared length over the cap before the body is read; write_body catches
    // bodies that declare none.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.cap));
  }

  Result<HttpReply> request(std::string_view url, std::optional<std::string_view> form_body,
                            std::chrono::milliseconds timeout, std::size_t cap, base::StopSignal* stop) {
    // Fixed once for the whole request, so redirects use up the same time-out instead of starting
    // a new one.
    const auto deadline = Clock::now() + timeout;
    CurlTransferHandle handle = acquire();
    if (!handle.valid()) {
      handle.destroy();
      return Error{fmt::format("{}: the HTTP client could not be created", url_for_display(url))};
    }
    curl_slist* form_headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    // A header name with nothing after the colon removes that header: curl would otherwise send
    // Expect: 100-continue with larger forms and wait for the answer.
    form_headers = curl_slist_append(form_headers, "Expect:");
    Result<HttpReply> outcome =
        run_hops(handle, std::string(url), form_body, form_headers, deadline, cap, stop);
    // curl does not copy the header list, so it is freed only after the last hop.
    curl_slist_free_all(form_headers);
    release(handle);
    return outcome;
  }

  // Performs one transfer per turn of the loop until a reply that is no redirect, or an error.
  // Errors name the hop that failed, except for too many redirects, which names the URL first
  // asked for.
  Result<HttpReply> run_hops(CurlTransferHandle handle, std::string current,
                             std::optional<std::string_view> form_body, curl_slist* form_headers,
                             Clock::time_point deadline, std::size_t cap, base::StopSignal* stop) {
    CURL* h = handle.easy;
    const std::string first = current;
    int redirects = 0;
    for (;;) {
      // Clears the options of the previous hop or borrower, including pointers to a sink that is
      // gone, but leaves the live connection in place.
      curl_easy_reset(h);
      BodySink sink{{}, cap};
      char error_text[CURL_ERROR_SIZE] = "";
      const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      set_common_options(h, current, sink, error_text, remaining);
      if (form_body) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        // curl reads the form from the caller's memory without copying it, and the view need not
        // end in a null, so the size is passed separately.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, form_body->data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form_body->size()));
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, form_headers);
      } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);  // a failing GET's body is never looked at
      }
      // A hop that would start after the deadline is not sent and counts as timed out.
      const CURLcode code = remaining.count() > 0 ? perform_transfer(handle, stop) : CURLE_OPERATION_TIMEDOUT;
      long status = 0;
      curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
      // The cap shows in two ways: write_body stopped the transfer, or curl saw too large a size
      // itself.
      const bool body_failed = sink.over_cap || code == CURLE_FILESIZE_EXCEEDED;
      // Checked before the cap and the transfer errors, so a failing status is what gets reported
      // even if its body was too large or broke off. A failing GET comes through here too, since
      // FAILONERROR turns its status into an error code.
      if (code != CURLE_OK && status >= 400) {
        return HttpReply{status, {}, false, current, redirects};
      }
      if (body_failed) {
        return Error{fmt::format("{}: {} {} bytes", url_for_display(current), kReplyTooLargeWords, cap)};
      }
      if (code != CURLE_OK) {
        // curl does not fill the buffer for every error; the generic text stands in then.
        const char* text = error_text[0] ? error_text : curl_easy_strerror(code);
        if (code == CURLE_PEER_FAILED_VERIFICATION)
          return Error{fmt::format("{}: {} ({})", url_for_display(current), kCertificateRefusedWords, text)};
        // The server was reached and answering: no fault of the player's network.
        if (code == CURLE_OPERATION_TIMEDOUT && (status > 0 || !sink.body.empty()))
          return Error{fmt::format("{}: {} ({})", url_for_display(current), kReplyCutOffWords, text)};
        return Error{fmt::format("{}: {}", url_for_display(current), text)};
      }
      char* location = nullptr;
      curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);
      // A redirect status without a Location is returned as the final reply.
      if (!is_redirect(status) || !location) {
        return HttpReply{status, std::move(sink.body), true, current, redirects};
      }
      // The string belongs to the handle, so it is copied before the next transfer can replace it.
      std::string next = location;
      // With a limit of 5, a request makes at most six transfers; the sixth redirect is refused.
      if (++redirects > settings.max_redirects) {
        return Error{fmt::format("{}: {}", url_for_display(first), kTooManyRedirectsWords)};
      }
      // 307 and 308 demand that the same method and body be sent again, which is allowed only
      // within one origin, so a password in the form stays there.
      if (form_body && (status == 307 || status == 308) && origin_of(current) != origin_of(next)) {
        return Error{fmt::format("{}: {} that would resend the form to {}", url_for_display(current),
                                 kRedirectRefusedWords, url_for_display(next))};
      }
      if (status != 307 && status != 308) form_body.reset();  // 301, 302, 303: the next request is a GET
      current = std::move(next);
    }
  }
};

HttpAgent::HttpAgent(std::shared_ptr<const TlsClientConfig> tls, HttpAgentSettings settings)
    : impl_(std::make_unique<Impl>()) {
  http_global_init();  // main has done it already; a test's first agent does it here
  impl_->tls = std::move(tls);
  impl_->settings = settings;
  impl_->share = curl_share_init();
  Impl* impl = impl_.get();
  curl_share_setopt(impl->share, CURLSHOPT_USERDATA, impl);
  curl_share_setopt(impl->share, CURLSHOPT_LOCKFUNC,
                    +[](CURL*, curl_lock_data data, curl_lock_access, void* user) {
                      // The access kind is ignored and readers lock exclusively too, since the
                      // unlock callback is not told which kind it is ending.
                      static_cast<Impl*>(user)->share_locks[data].lock();
                    });
  curl_share_setopt(impl->share, CURLSHOPT_UNLOCKFUNC, +[](CURL*, curl_lock_data data, void* user) {
    static_cast<Impl*>(user)->share_locks[data].unlock();
  });
  // Name look-ups and TLS sessions are shared; connections stay with their handle, since curl
  // does not support sharing them between threads.
  curl_share_setopt(impl->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(impl->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

// Handles go first, because curl refuses to clean up a share that a handle still uses. Borrowed
// handles are not in idle, so no request may be running by now.
HttpAgent::~HttpAgent() {
  for (CurlTransferHandle& handle : impl_->idle) handle.destroy();
  curl_share_cleanup(impl_->share);
}

Result<std::string> HttpAgent::post_form(std::string_view url, std::string_view body,
                                         base::StopSignal* stop) {
  auto reply =
      impl_->request(url, body, impl_->settings.post_timeout, impl_->settings.max_post_reply_bytes, stop);
  if (!reply) return reply.take_error();
  std::string text = base::decode_utf8_lossy(reply->body);
  // An error page in markup is passed on as a reply, because the service puts its own error
  // messages there; a body that was cut off does not qualify.
  if (reply->status >= 400 && !(reply->body_complete && starts_with_markup(text))) {
    return Error{fmt::format("{}: status code {}", url_for_display(url), reply->status)};
  }
  return text;
}

Result<Bytes> HttpAgent::get(std::string_view url, base::StopSignal* stop) {
  auto reply = impl_->request(url, std::nullopt, impl_->settings.get_timeout,
                              impl_->settings.max_get_reply_bytes, stop);
  if (!reply) return reply.take_error();
  if (reply->status >= 400) {
    // Names the URL that gave the status, and the requested one only if a redirect lay between
    // them.
    std::string text = fmt::format("{}: status code {}", url_for_display(reply->final_url), reply->status);
    if (reply->redirects > 0) text += fmt::format(" (redirected from {})", url_for_display(url));
    return Error{std::move(text)};
  }
  return Bytes(reply->body.begin(), reply->body.end());
}

namespace {

// The process's shared agent, until the network is shut down.
struct SharedAgent {
  std::mutex mutex;
  std::shared_ptr<HttpAgent> agent;
};

SharedAgent& shared_agent_cell() {
  static SharedAgent cell;
  return cell;
}

}  // namespace

std::shared_ptr<HttpAgent> shared_http_agent() {
  SharedAgent& cell = shared_agent_cell();
  std::lock_guard lock(cell.mutex);
  // Built under the lock, so threads that arrive together wait and share one agent.
  if (!cell.agent) cell.agent = std::make_shared<HttpAgent>(tls_client_config());
  return cell.agent;
}

// The pointer is taken out under the lock and let go outside it. Nobody else may still hold the
// agent, or its handles would outlive the library; a later shared_http_agent call would build a
// new one.
void shut_down_http() {
  std::shared_ptr<HttpAgent> last;
  {
    SharedAgent& cell = shared_agent_cell();
    std::lock_guard lock(cell.mutex);
    last = std::move(cell.agent);
  }
  last.reset();  // the pooled handles go before the library
  curl_global_cleanup();
}

Result<std::string> http_post_form(std::string_view url, std::string_view body) {
  return shared_http_agent()->post_form(url, body);
}

Result<Bytes> http_get(std::string_view url) { return shared_http_agent()->get(url); }

// The shared agent is taken on the request's thread: its first use builds the trust store, which
// costs the caller's thread (the game's, at start-up) a dozen milliseconds otherwise.
std::shared_ptr<ReplySlot> post_form_async(std::string url, std::span<const FormField> fields,
                                           ReplyHook on_reply) {
  // The form is encoded here on the caller's thread, because the span may point at fields that are
  // gone by the time the request runs.
  return run_on_request_thread<ReplySlot>([url = std::move(url), body = form_urlencode(fields),
                                           on_reply = std::move(on_reply)](base::StopSignal& stop) {
    Result<std::string> reply = shared_http_agent()->post_form(url, body, &stop);
    if (on_reply) on_reply(reply);
    return reply;
  });
}

std::shared_ptr<BytesReplySlot> get_async(std::string url) {
  return run_on_request_thread<BytesReplySlot>(
      [url = std::move(url)](base::StopSignal& stop) { return shared_http_agent()->get(url, &stop); });
}

std::shared_ptr<ReplySlot> post_form_async(std::shared_ptr<HttpAgent> agent, std::string url,
                                           std::span<const FormField> fields) {
  // The captured pointer keeps the agent alive for as long as the request needs it.
  return run_on_request_thread<ReplySlot>(
      [agent = std::move(agent), url = std::move(url),
       body = form_urlencode(fields)](base::StopSignal& stop) { return agent->post_form(url, body, &stop); });
}

std::shared_ptr<BytesReplySlot> get_async(std::shared_ptr<HttpAgent> agent, std::string url) {
  return run_on_request_thread<BytesReplySlot>(
      [agent = std::move(agent), url = std::move(url)](base::StopSignal& stop) {
        return agent->get(url, &stop);
      });
}

}  // namespace qlm::net

#include "shell/account_requests.hpp"

#include "base/log.hpp"
#include "base/unicode.hpp"
#include "net/account_replies.hpp"
#include "net/http_client.hpp"

#include <array>
#include <fmt/format.h>

namespace qlm::app {

bool post_char_list(App& app, const std::string& guid, const std::string& password, bool auto_play) {
  if (!app.service) return false;
  const std::array<net::FormField, 2> fields{{{"guid", guid}, {"password", password}}};
  auto reply = net::post_form_async(fmt::format("{}/char/list", app.service->account_base), fields);
  app.account_request = AccountRequest{AccountRequest::Kind::CharList, auto_play, std::move(reply)};
  return true;
}

void log_in(App& app, bool auto_play) {
  MenuState& menu = app.menu;
  const std::string& typed_email = menu.fields[0].text;
  const std::string email(base::trim_white_space(typed_email));
  const std::string password = menu.fields[1].text;
  const char* missing = nullptr;
  if (email.empty() && password.empty()) missing = "Enter your email and password.";
  else if (email.empty()) missing = "Enter your email.";
  else if (password.empty()) missing = "Enter your password.";
  if (missing) {
    menu.notice = missing;
    menu.notice_is_error = true;
    menu.screen = Screen::SignIn;
    menu.pending_confirm.reset();
    menu.focused_field = typed_email.empty() ? 0 : 1;
    return;
  }
  if (!post_char_list(app, email, password, auto_play)) return;
  app.credentials = Credentials{email, password};
  app.signin_flags.guest_account = false;
  menu.busy_text = "Signing in…";
  menu.notice.reset();
  menu.screen = Screen::Busy;
  menu.pending_confirm.reset();
}

void refresh_char_list(App& app) {
  if (app.credentials) post_char_list(app, app.credentials->first, app.credentials->second, false);
}

void request_char_list(App& app, std::string guid, std::string password, bool show_busy) {
  if (!post_char_list(app, guid, password, false)) return;
  app.credentials = Credentials{std::move(guid), std::move(password)};
  app.signin_flags.guest_account = true;
  app.menu.notice.reset();
  if (show_busy) {
    app.menu.busy_text = "Entering as a guest…";
    app.menu.screen = Screen::Busy;
    app.menu.pending_confirm.reset();
  } else {
    app.menu.signing_in = true;
  }
}

base::Result<std::string> transport_error_message(base::Result<std::string> reply) {
  if (reply) return reply;
  const std::string& failure = reply.error().text;
  base::log("quillmoor::login").warn("account server: {}", base::escape_for_log(failure));
  for (const std::string_view marker : {std::string_view("status code "), std::string_view("HTTP ")}) {
    if (const size_t at = failure.find(marker); at != std::string::npos) {
      const std::string_view code = base::trim_white_space(std::string_view(failure).substr(at + marker.size()));
      return base::Error{fmt::format("The server couldn't do that right now (error {}). Try again in a minute.", code)};
    }
  }
  return base::Error{"Can't reach the server. Check your internet connection and try again."};
}

std::string account_error_message(std::string_view error) {
  std::string key(base::trim_white_space(error));
  while (!key.empty() && key.back() == '.') key.pop_back();
  for (char& c : key) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  static constexpr std::pair<std::string_view, std::string_view> kMessages[] = {
      {"bad login", "Wrong email or password."},
      {"account credentials not valid", "Wrong email or password."},
      {"email or password is incorrect", "Wrong email or password."},
      {"invalid name", "That name can't be used. Names are up to 10 letters, A to Z."},
      {"invalid email", "That isn't a valid email address."},
      {"wrong password", "Wrong password. Check it and try again."},
      {"account in use", "That account is in the game right now. Try again in a moment."},
      {"account banned", "This account is banned."},
      {"duplicated name", "That name is taken. Choose another."},
      {"duplicate email", "An account already uses that email. Sign in instead."},
      {"no account uses that email", "No account uses that email. Check it, or create an account."},
      {"", "Something went wrong. Try again."},
  };
  for (const auto& [text, message] : kMessages) {
    if (key == text) return std::string(message);
  }
  return std::string(base::trim_white_space(error));
}

void log_out(App& app) {
  app.credentials.reset();
  app.signin_flags.guest_account = false;
  app.menu.guest = false;
  app.menu.char_list.reset();
  app.menu.set_field(1, "");
  app.menu.notice.reset();
  save_login(std::nullopt);
  app.menu.screen = Screen::MainMenu;
  app.menu.pending_confirm.reset();
}

void request_char_fame(App& app, int32_t account_id, int32_t char_id) {
  if (!app.service) return;
  const std::string account = std::to_string(account_id), character = std::to_string(char_id);
  const std::array<net::FormField, 2> fields{{{"accountId", account}, {"charId", character}}};
  auto reply = net::post_form_async(fmt::format("{}/char/fame", app.service->account_base), fields);
  app.account_request = AccountRequest{AccountRequest::Kind::CharFame, false, std::move(reply)};
}

base::Result<net::GuildMemberList> parse_guild_members_reply(std::string reply) {
  return net::parse_guild_members(reply);
}

base::Result<std::string> reply_text_or_error(std::string reply) {
  if (std::optional<std::string> error = net::parse_error_reply(reply)) return base::Error{std::move(*error)};
  return reply;
}

base::Result<net::IntListReply> parse_potion_storage_reply(std::string reply) {
  return net::parse_int_list_reply(reply);
}

}  // namespace qlm::app

#include "shell/account_requests.hpp"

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

/*
 * Posts the menus' requests to the account service and turns its raw answers into typed results or
 * into sentences fit for a notice. A post gives a reply slot, which an AccountRequest carries into
 * the app's single pending place; a change displaced from there waits in a list, so that its
 * answer still counts. An answer goes through transport_error_message before it is parsed, and the
 * service's own refusals are then reworded by account_error_message. Signing in stores the new
 * credentials as soon as the request is out, before the service has accepted them, so whoever
 * settles a failure has to take them back.
 */
#include "client/account_flows.hpp"

#include "base/log.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "net/http_client.hpp"
#include "net/reply_xml.hpp"
#include "prefs/text_lines.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <initializer_list>

namespace qlm::app {
namespace {

// Base and path are joined as they stand: the paths here begin with "/", so the base must not end
// with one.
std::shared_ptr<net::ReplySlot> post(const std::string& base, std::string_view path,
                                     std::initializer_list<net::FormField> fields,
                                     net::ReplyHook on_reply = {}) {
  const std::vector<net::FormField> form(fields);
  return net::post_form_async(fmt::format("{}{}", base, path), form, std::move(on_reply));
}

std::shared_ptr<net::ReplySlot> post_with_credentials(const std::string& base, std::string_view path,
                                                      const Credentials& credentials,
                                                      net::ReplyHook on_reply = {}) {
  return post(base, path, {{"guid", credentials.first}, {"password", credentials.second}},
              std::move(on_reply));
}

bool has_control_character(std::string_view text) {
  // The cast keeps bytes from 0x80 up, as in UTF-8 text, from reaching the test as negative
  // numbers where char is signed.
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return is_control_byte(static_cast<unsigned char>(c)); });
}

}  // namespace

void show_error_notice(MenuState& menu, std::string text) {
  menu.notice = std::move(text);
  menu.notice_is_error = true;
}

// Drops the old notice, so that an earlier error does not outlast the new attempt.
void show_busy_screen(MenuState& menu, std::string text) {
  menu.busy_text = std::move(text);
  menu.notice.reset();
  menu.show(Screen::Busy);
}

// Makes the request the pending one. A pending change is moved aside first, because the service
// may carry it out whatever the menus do next, and settle_account_reply still has to act on its
// answer. A pending request that changes nothing is simply overwritten, and its answer is no
// longer looked for.
void start_account_request(App& app, AccountRequest request) {
  if (app.account_request && changes_account(app.account_request->kind))
    app.unanswered_changes.push_back(std::move(*app.account_request));
  // After the move above the optional still holds a moved-from request; this assignment replaces
  // it.
  app.account_request = std::move(request);
}

// Looks in both places where an unanswered change can be, so a purchase displaced by a list
// refresh is still reported. With BuySkin for type 800 pending and DeleteChar for character 3
// displaced, skins is {800} and deleted_chars is {3}.
ChangesInFlight changes_in_flight(const App& app) {
  ChangesInFlight in_flight;
  const auto note = [&](const AccountRequest& request) {
    using Kind = AccountRequest::Kind;
    if (request.kind == Kind::ChangePassword) in_flight.password = true;
    if (request.kind == Kind::BuyCharSlot) in_flight.char_slot = true;
    if (request.kind == Kind::BuySkin) in_flight.skins.push_back(request.skin_type);
    if (request.kind == Kind::DeleteChar) in_flight.deleted_chars.push_back(request.char_id);
  };
  if (app.account_request) note(*app.account_request);
  for (const AccountRequest& request : app.unanswered_changes) note(request);
  return in_flight;
}

// Only posts and hands back the slot; nothing is recorded in App, so the caller has to keep the
// slot to see the answer.
std::shared_ptr<net::ReplySlot> request_char_list_form(const std::string& base,
                                                       const Credentials& credentials,
                                                       net::ReplyHook on_reply) {
  return post_with_credentials(base, "/char/list", credentials, std::move(on_reply));
}

std::shared_ptr<net::ReplySlot> request_register(const std::string& base, const std::string& email,
                                                 const std::string& password, const std::string& name,
                                                 const std::optional<Credentials>& guest) {
  // Upgrading a guest names the guest account; a new account names itself with no password.
  return post(base, "/account/register",
              {{"guid", guest ? guest->first : email},
               {"password", guest ? guest->second : std::string()},
               {"newGuid", email},
               {"newPassword", password},
               {"name", name}});
}

// The caller also keeps the new password in its AccountRequest, from which settling the answer
// updates the held and saved credentials.
std::shared_ptr<net::ReplySlot> request_change_password(const std::string& base, const std::string& email,
                                                        const std::string& current_password,
                                                        const std::string& new_password) {
  return post(base, "/account/changePassword",
              {{"guid", email}, {"password", current_password}, {"newPassword", new_password}});
}

// Sends ids alone and no credentials, so the request does not depend on a sign-in.
std::shared_ptr<net::ReplySlot> request_char_fame(const std::string& base, int32_t account_id,
                                                  int32_t char_id) {
  return post(base, "/char/fame",
              {{"accountId", std::to_string(account_id)}, {"charId", std::to_string(char_id)}});
}

std::shared_ptr<net::ReplySlot> request_delete_char(const std::string& base, const Credentials& credentials,
                                                    int32_t char_id) {
  return post(
      base, "/char/delete",
      {{"guid", credentials.first}, {"password", credentials.second}, {"charId", std::to_string(char_id)}});
}

std::shared_ptr<net::ReplySlot> request_buy_char_slot(const std::string& base,
                                                      const Credentials& credentials) {
  return post_with_credentials(base, "/account/purchaseCharSlot", credentials);
}

std::shared_ptr<net::ReplySlot> request_buy_skin(const std::string& base, const Credentials& credentials,
                                                 uint16_t skin_type) {
  return post(base, "/account/purchaseSkin",
              {{"guid", credentials.first},
               {"password", credentials.second},
               {"skinType", std::to_string(skin_type)}});
}

std::shared_ptr<net::ReplySlot> request_fame_list(const std::string& base, const std::string& span_key) {
  return post(base, "/fame/list", {{"timespan", span_key}});
}

std::shared_ptr<net::ReplySlot> request_recent_deaths(const std::string& base) {
  return post(base, "/fame/recent", {{"count", "20"}});
}

// The form is empty because the service picks the guid and password; handle_guest_reply reads them
// from the answer.
std::shared_ptr<net::ReplySlot> request_guest_account(const std::string& base) {
  return post(base, "/account/guest", {});
}

std::shared_ptr<net::ReplySlot> request_guild_board(const std::string& base, const Credentials& credentials) {
  return post_with_credentials(base, "/guild/getBoard", credentials);
}

std::shared_ptr<net::ReplySlot> request_guild_members(const std::string& base,
                                                      const Credentials& credentials) {
  return post_with_credentials(base, "/guild/listMembers", credentials);
}

std::shared_ptr<net::ReplySlot> request_grab_potions(const std::string& base,
                                                     const Credentials& credentials) {
  return post_with_credentials(base, "/account/grabPotions", credentials);
}

namespace {

// Builds the list request, taking over one already under way if it asks the same service for the
// same account, which saves a second post. Otherwise it posts a new one. The service must be set:
// post_char_list and log_in check that first.
AccountRequest char_list_request(App& app, const Credentials& credentials, bool auto_play) {
  AccountRequest request;
  request.kind = AccountRequest::Kind::CharList;
  request.auto_play = auto_play;
  // Taken out of App whether it matches or not, so an early sign-in serves one request at most and
  // cannot turn up later for another account.
  std::optional<EarlySignIn> early = std::exchange(app.early_sign_in, std::nullopt);
  if (early && early->account_base == app.service->account_base && early->credentials == credentials) {
    request.reply = std::move(early->reply);
    // The world connection goes with the list request it was opened beside; settle_char_list
    // clears what is left of it once the answer is settled.
    app.early_game = std::move(early->world);
  } else {
    request.reply = request_char_list_form(app.service->account_base, credentials);
  }
  return request;
}

}  // namespace

// Does not store the credentials in App, which is left to the caller. False means that nothing was
// sent, and request_char_list then leaves the held account as it was.
bool post_char_list(App& app, const Credentials& credentials, bool auto_play) {
  if (!app.service) return false;
  start_account_request(app, char_list_request(app, credentials, auto_play));
  return true;
}

// Signs in with fields 0 and 1 of the menu's form, also right after a registration. The email is
// trimmed, while the password is sent exactly as typed, since spaces may belong to it. The answer
// is settled later by install_char_list or, on failure, by back_to_sign_in.
void log_in(App& app, bool auto_play) {
  MenuState& menu = app.menu;
  const std::string& typed_email = menu.fields[0].text;
  const std::string email(base::trim_white_space(typed_email));
  const std::string password = menu.fields[1].text;
  const char* missing = nullptr;
  if (email.empty() && password.empty())
    missing = "Enter your email and password.";
  else if (email.empty())
    missing = "Enter your email.";
  else if (password.empty())
    missing = "Enter your password.";
  if (missing) {
    menu.notice = missing;
    menu.notice_is_error = true;
    menu.show(Screen::SignIn);
    menu.focused_field = typed_email.empty() ? 0 : 1;
    return;
  }
  if (!app.service) return;
  Credentials credentials{email, password};
  AccountRequest request = char_list_request(app, credentials, auto_play);
  // A guest who signs in to another account plays on as the guest if that sign-in fails.
  if (menu.char_list && app.credentials) {
    // Copied before the typed credentials replace them below; back_to_sign_in puts them back,
    // along with the guest flag.
    request.account_before = app.credentials;
    request.account_before_guest = app.signin_flags.guest_account;
  }
  start_account_request(app, std::move(request));
  app.credentials = std::move(credentials);
  // With the flag off, install_char_list may save these credentials as the remembered login once
  // the list arrives.
  app.signin_flags.guest_account = false;
  show_busy_screen(menu, "Signing in…");
}

// Does nothing when signed out. No busy screen is shown, so the current screen stays up while the
// list is fetched, and a change that is still pending keeps its claim to an answer.
void refresh_char_list(App& app) {
  if (app.credentials) post_char_list(app, *app.credentials, false);
}

// Enters with a guest's credentials. The guest flag set here keeps them out of the remembered
// login when the list arrives.
void request_char_list(App& app, std::string guid, std::string password, bool with_busy_screen) {
  Credentials credentials{std::move(guid), std::move(password)};
  // Credentials and flag change only once the request is out; without a service the account in use
  // stays.
  if (!post_char_list(app, credentials, false)) return;
  app.credentials = std::move(credentials);
  app.signin_flags.guest_account = true;
  app.menu.notice.reset();
  if (with_busy_screen) {
    show_busy_screen(app.menu, "Entering as a guest…");
  } else {
    // Marks the wait when no busy screen does; settle_account_reply clears it with the next answer
    // it settles.
    app.menu.signing_in = true;
  }
}

// Forgets the account both in memory and in the saved login. The saved guest is not touched here.
void log_out(App& app) {
  app.credentials.reset();
  app.signin_flags.guest_account = false;
  app.menu.guest = false;
  app.menu.char_list.reset();
  // The next player meets empty forms: no address, name or hidden confirmation of this account.
  for (size_t field = 0; field < MenuState::kFieldCount; ++field) app.menu.set_field(field, "");
  app.menu.notice.reset();
  // Answers are looked for only in these two places, so emptying both keeps a late one from
  // bringing the old account's list back.
  app.account_request.reset();
  app.unanswered_changes.clear();
  save_login(std::nullopt);
  app.menu.show(Screen::MainMenu);
}

void start_char_fame(App& app, int32_t account_id, int32_t char_id) {
  if (!app.service) return;
  // The look is taken from the menus now, because the list is refreshed after the answer and may
  // then no longer hold the dead character.
  app.menu.memorial_look = character_look(app.menu, account_id, char_id);
  AccountRequest request;
  request.kind = AccountRequest::Kind::CharFame;
  request.reply = request_char_fame(app.service->account_base, account_id, char_id);
  start_account_request(app, std::move(request));
}

// Passes a received answer through unchanged and rewords a failure for the player; the raw text
// goes to the log. The kind of failure is found by searching that text, so the markers and words
// here must stay in step with what the HTTP layer writes. An HTTP status is looked for first, then
// the known server faults, and whatever is left counts as an unreachable server.
AccountAnswer transport_error_message(AccountAnswer answer) {
  if (answer) return answer;
  const std::string& failure = answer.error().text;
  base::log("quillmoor::login").warn("account server: {}", base::escape_for_log(failure));
  for (const std::string_view marker : {std::string_view("status code "), std::string_view("HTTP ")}) {
    if (const size_t at = failure.find(marker); at != std::string::npos) {
      // The code is everything after the marker, trimmed: "HTTP 503" gives "(error 503)".
      const std::string_view code =
          base::trim_white_space(std::string_view(failure).substr(at + marker.size()));
      return base::Error{
          fmt::format("The server couldn't do that right now (error {}). Try again in a minute.", code)};
    }
  }
  // The server was reached: its own fault is no fault of the player's network.
  constexpr std::string_view kRedirected =
      "The server redirected the request elsewhere. Try again in a minute.";
  static constexpr std::pair<std::string_view, std::string_view> kServerFaults[] = {
      {net::kReplyTooLargeWords, "The server's reply was too large to read. Try again in a minute."},
      {net::kCertificateRefusedWords,
       "The server's certificate couldn't be verified. Check the server's address."},
      {net::kRedirectRefusedWords, kRedirected},
      {net::kTooManyRedirectsWords, kRedirected},
      {net::kReplyCutOffWords,
       "The server began to answer but didn't finish in time. Try again in a minute."},
  };
  // The first entry found anywhere in the text wins, so detail around the known words does no
  // harm.
  for (const auto& [words, message] : kServerFaults) {
    if (failure.find(words) != std::string::npos) return base::Error{std::string(message)};
  }
  return base::Error{"Can't reach the server. Check your internet connection and try again."};
}

// Rewords the service's error text. Case, outer white space and closing periods do not matter for
// the lookup: " Bad Login.. " is trimmed, loses its periods and is lowered to "bad login", which
// gives "Wrong email or password."
std::string account_error_message(std::string_view error) {
  const std::string_view trimmed = base::trim_white_space(error);
  std::string key(trimmed);
  while (!key.empty() && key.back() == '.') key.pop_back();
  // Reached by blank text and by text of periods alone, which would otherwise make an empty
  // notice.
  if (key.empty()) return "Something went wrong. Try again.";
  // Lowers ASCII letters only, whatever the locale; bytes of other characters stay as they are.
  for (char& c : key) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  static constexpr std::pair<std::string_view, std::string_view> kMessages[] = {
      {"bad login", "Wrong email or password."},
      {"account credentials not valid", "Wrong email or password."},
      {"email or password is incorrect", "Wrong email or password."},
      {"wrong password", "Wrong password. Check it and try again."},
      {"no account uses that email", "No account uses that email. Check it, or create an account."},
      {"account in use", "That account is in the game right now. Try again in a moment."},
      {"account banned", "This account is banned."},
      {"invalid name", "That name can't be used. Names are up to 10 letters, A to Z."},
      {"invalid email", "That isn't a valid email address."},
      {"duplicated name", "That name is taken. Choose another."},
      {"duplicate email", "An account already uses that email. Sign in instead."},
  };
  // The whole key has to match: "account in use (42 seconds)" finds no entry and is shown in the
  // service's own words.
  for (const auto& [text, message] : kMessages) {
    if (key == text) return std::string(message);
  }
  // The text becomes the notice: a faulty service could send megabytes of it.
  constexpr size_t kShownChars = 200;
  // Cuts the trimmed text, not the key, so the service's capitals and closing period survive.
  return base::cut_with_ellipsis(trimmed, kShownChars);
}

// Gives nothing on success. On failure the flag is true only if the body reads as the service's
// own error reply; a transport failure or an unreadable body leaves it false. Settling a character
// list relies on this difference, as only a refusal may erase the saved guest.
std::optional<AccountFailure> check_success_reply(AccountAnswer answer) {
  AccountAnswer body = transport_error_message(std::move(answer));
  if (!body) return AccountFailure{body.error().text, false};
  const base::Status status = net::parse_success_reply(*body);
  if (status) return std::nullopt;
  return AccountFailure{account_error_message(status.error().text),
                        net::parse_error_reply(*body).has_value()};
}

// Follows the same failure rules as check_success_reply. A list that parses may still belong to no
// account: install_char_list checks for an account_id below 1.
std::variant<net::CharListReply, AccountFailure> handle_char_list_reply(AccountAnswer answer) {
  AccountAnswer body = transport_error_message(std::move(answer));
  if (!body) return AccountFailure{body.error().text, false};
  // The body is not moved into the parser, because a failure reads it again for the service's
  // error reply.
  auto list = net::parse_chars(*body);
  if (list) return std::move(*list);
  return AccountFailure{account_error_message(list.error().text), net::parse_error_reply(*body).has_value()};
}

// Looks for an error reply first, as that alone counts as a refusal. An answer that is unreadable
// or lacks a usable pair gives the general no_guest failure instead.
std::variant<Credentials, AccountFailure> handle_guest_reply(AccountAnswer answer) {
  AccountAnswer body = transport_error_message(std::move(answer));
  if (!body) return AccountFailure{body.error().text, false};
  if (std::optional<std::string> error = net::parse_error_reply(*body))
    return AccountFailure{account_error_message(*error), true};
  const AccountFailure no_guest{"The server didn't make a guest account. Try again, or register.", false};
  auto document = net::parse_reply_document(*body);
  if (!document) return no_guest;
  // The first element of each name anywhere in the answer, its text with entities decoded.
  const auto text_of = [&](const char* tag) -> std::string {
    const pugi::xml_node element = (*document)->find_node([tag](pugi::xml_node node) {
      return node.type() == pugi::node_element && net::local_name(node) == tag;
    });
    if (!element) return {};
    // Trimmed so that line breaks around indented text do not become part of the value. An element
    // without text gives the same empty string as a missing one.
    return std::string(base::trim_white_space(net::element_text(element).value_or("")));
  };
  std::string guid = text_of("GUID"), password = text_of("Password");
  // The pair is saved and sent again with later requests, so one bad half rejects both.
  if (guid.empty() || password.empty() || has_control_character(guid) || has_control_character(password))
    return no_guest;
  return Credentials{std::move(guid), std::move(password)};
}

// Takes the body by value because settle_rows moves it in; parse_recent_fame_reply has the same
// shape, so one template serves both.
base::Result<std::vector<net::FameListEntry>> parse_fame_list_reply(std::string body) {
  return net::parse_fame_list(body);
}

base::Result<std::vector<net::RecentDeath>> parse_recent_fame_reply(std::string body) {
  return net::parse_recent_deaths(body);
}

// An error keeps the parser's wording, which settle_char_fame puts in brackets after "You died."
base::Result<net::CharFameReply> parse_char_fame_reply(std::string body) {
  return net::parse_char_fame(body);
}

base::Result<net::GuildMemberList> parse_guild_members_reply(std::string reply) {
  return net::parse_guild_members(reply);
}

// Whatever is not recognised as an error reply is returned unchanged as the text. An error keeps
// the service's raw wording, as account_error_message is not applied here.
base::Result<std::string> reply_text_or_error(std::string reply) {
  if (std::optional<std::string> error = net::parse_error_reply(reply)) return base::Error{std::move(*error)};
  return reply;
}

// Expects a body that has arrived; transport failures have to be dealt with before this call.
base::Result<net::IntListReply> parse_potion_storage_reply(std::string reply) {
  return net::parse_int_list_reply(reply);
}

}  // namespace qlm::app

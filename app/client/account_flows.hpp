#pragma once
// The menus' account-service requests and the sign-in flows: every request with its form fields
// in order, the pending request (one at a time), the readers that turn an answer into a result or
// one player message, and signing in, refreshing and signing out.

#include "base/result.hpp"
#include "client/app.hpp"
#include "net/account_replies.hpp"
#include "net/fame_replies.hpp"
#include "net/http_client.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qlm::app {

// An answer as its slot gives it: the response body, or the HTTP client's failure text.
using AccountAnswer = base::Result<std::string>;

// The player's message for an answer that failed. `refused` is set only when the service itself
// answered with an error, never for a transport failure or an answer that could not be read.
struct AccountFailure {
  std::string message;
  bool refused = false;
};

// The notice as an error; the busy screen with its text (the notice cleared).
void show_error_notice(MenuState& menu, std::string text);
void show_busy_screen(MenuState& menu, std::string text);

// Makes a just-posted request the pending one. A request that was pending is dropped unseen,
// unless it changes the account: then its answer is still settled when it comes.
void start_account_request(App& app, AccountRequest request);
// The account changes sent and not answered yet, pending or replaced.
ChangesInFlight changes_in_flight(const App& app);

// The requests. Each posts below `base` with its fields in the service's order. The character
// list's `on_reply` runs on the request's thread with the answer, before the slot has it.
std::shared_ptr<net::ReplySlot> request_char_list_form(const std::string& base,
                                                       const Credentials& credentials,
                                                       net::ReplyHook on_reply = {});
std::shared_ptr<net::ReplySlot> request_register(const std::string& base, const std::string& email,
                                                 const std::string& password, const std::string& name,
                                                 const std::optional<Credentials>& guest);
std::shared_ptr<net::ReplySlot> request_change_password(const std::string& base, const std::string& email,
                                                        const std::string& current_password,
                                                        const std::string& new_password);
std::shared_ptr<net::ReplySlot> request_char_fame(const std::string& base, int32_t account_id,
                                                  int32_t char_id);
std::shared_ptr<net::ReplySlot> request_delete_char(const std::string& base, const Credentials& credentials,
                                                    int32_t char_id);
std::shared_ptr<net::ReplySlot> request_buy_char_slot(const std::string& base,
                                                      const Credentials& credentials);
std::shared_ptr<net::ReplySlot> request_buy_skin(const std::string& base, const Credentials& credentials,
                                                 uint16_t skin_type);
std::shared_ptr<net::ReplySlot> request_fame_list(const std::string& base, const std::string& span_key);
std::shared_ptr<net::ReplySlot> request_recent_deaths(const std::string& base);
std::shared_ptr<net::ReplySlot> request_guest_account(const std::string& base);
std::shared_ptr<net::ReplySlot> request_guild_board(const std::string& base, const Credentials& credentials);
std::shared_ptr<net::ReplySlot> request_guild_members(const std::string& base,
                                                      const Credentials& credentials);
std::shared_ptr<net::ReplySlot> request_grab_potions(const std::string& base, const Credentials& credentials);

// Posts "/char/list" with the pair and makes it the pending request (kind CharList). False, and
// nothing sent, without a service.
bool post_char_list(App& app, const Credentials& credentials, bool auto_play);

// Signs in with the sign-in form's email (field 0, trimmed) and password (field 1 as typed).
void log_in(App& app, bool auto_play);
// Asks again for the character list of the account in use; no screen or notice changes.
void refresh_char_list(App& app);
// Signs in with a guest account; show_busy puts up the busy screen, otherwise the main menu says
// it is signing in.
void request_char_list(App& app, std::string guid, std::string password, bool show_busy);
// Signs out: credentials, character list, every text field and the saved sign-in go (the saved
// guest stays), the requests in flight are dropped and the main menu shows.
void log_out(App& app);
// Starts the memorial request of a dead character (kind CharFame) without changing the screen.
void start_char_fame(App& app, int32_t account_id, int32_t char_id);

// A body as it is, or the player's message for a transport failure (logged once as a warning).
AccountAnswer transport_error_message(AccountAnswer answer);
// The player's message for an error text of the service.
std::string account_error_message(std::string_view error);

// Success, or the player's message.
std::optional<AccountFailure> check_success_reply(AccountAnswer answer);
std::variant<net::CharListReply, AccountFailure> handle_char_list_reply(AccountAnswer answer);
// The new guest account's GUID and password, read as XML (entities decoded); a missing, empty or
// control-character value counts as no guest account.
std::variant<Credentials, AccountFailure> handle_guest_reply(AccountAnswer answer);

base::Result<std::vector<net::FameListEntry>> parse_fame_list_reply(std::string body);
base::Result<std::vector<net::RecentDeath>> parse_recent_fame_reply(std::string body);
base::Result<net::CharFameReply> parse_char_fame_reply(std::string body);

// Takes the pending request's answer when its worker is done and acts on it by its kind; at most
// one answer a frame. Runs first in every frame, in the menus and in the game.
void settle_account_reply(App& app);

// The NPC panel's replies: the guild's members, the board's text (or an error reply's text as
// the error) and the potion storage's counts.
base::Result<net::GuildMemberList> parse_guild_members_reply(std::string reply);
base::Result<std::string> reply_text_or_error(std::string reply);
base::Result<net::IntListReply> parse_potion_storage_reply(std::string reply);

}  // namespace qlm::app

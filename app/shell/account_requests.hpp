#pragma once
// The requests for an account's character list (the sign-in from the form, the refresh, and the
// sign-in with a given account), and the readers of the NPC panel's replies.

#include "base/result.hpp"
#include "net/fame_replies.hpp"
#include "shell/app.hpp"

#include <string>
#include <vector>

namespace qlm::app {

// Posts "{base}/char/list" with ("guid", guid), ("password", password) and makes it the pending
// request (kind CharList), dropping a pending one. False, and nothing sent, without a service.
bool post_char_list(App& app, const std::string& guid, const std::string& password, bool auto_play);

// Signs in with the sign-in form's email (field 0, trimmed) and password (field 1 as typed).
void log_in(App& app, bool auto_play);

// Asks again for the character list of the account in use; no screen or notice changes.
void refresh_char_list(App& app);

// Signs in with the given account (a guest's GUID and password); show_busy puts up the busy
// screen, otherwise the main menu says it is signing in.
void request_char_list(App& app, std::string guid, std::string password, bool show_busy);

// A reply body as it is, or the player's message for a transport failure (logged as a warning).
base::Result<std::string> transport_error_message(base::Result<std::string> reply);
// The player's message for an error text of the account service.
std::string account_error_message(std::string_view error);

// Signs out: the stored credentials and the character list are forgotten, the saved sign-in is
// removed (the saved guest stays) and the main menu shows.
void log_out(App& app);

// Posts "{base}/char/fame" for a dead character's memorial and makes it the pending request.
void request_char_fame(App& app, int32_t account_id, int32_t char_id);

// The NPC panel's replies: the guild's members, the board's text (or an error reply's text as
// the error) and the potion storage's counts.
base::Result<net::GuildMemberList> parse_guild_members_reply(std::string reply);
base::Result<std::string> reply_text_or_error(std::string reply);
base::Result<net::IntListReply> parse_potion_storage_reply(std::string reply);

}  // namespace qlm::app

#pragma once
// Entering a world server and leaving it: the server choice, the greeting, the new session, and
// the way back to the menus when the session ends.

#include "client/app.hpp"
#include "net/account_replies.hpp"
#include "world/session_state.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace qlm::app {

// The entry at `chosen`, the first one when `chosen` is out of range; none for an empty list.
const net::ServerEntry* pick_world_server(const net::CharListReply& list, size_t chosen);

// The key that encrypts the greeting's credentials: none for the game server's key built into
// the program (a build without one cannot enter a world; a malformed one stops the program),
// or a PEM key that a test gives.
using GameKeyOverride = std::optional<std::string_view>;

// The server a fresh character list is entered on: the one named `preferred`, else `current`, kept
// within the list.
size_t chosen_server_index(const net::CharListReply& list, std::string_view preferred, size_t current);
// The character a sign-in that plays at once enters with: the first living one, else a new one.
world::CharacterChoice auto_play_choice(const net::CharListReply& list);

// Connects to the chosen world server of the character list with the credentials in use and
// makes the new session; nothing without a service, credentials or character list. The
// credentials travel encrypted with the game server's public key. A connection the start-up
// opened early (app.early_game) is taken when it goes to that server with that account and
// character and the built-in key; otherwise it is closed unused.
void enter_world_server(App& app, world::CharacterChoice choice, GameKeyOverride game_key = std::nullopt);

// On the calling thread (the start-up sign-in's request thread): opens and greets the connection
// that a sign-in of `account` at `service` which plays at once enters the world with when its
// character list is `list`, with no server chosen before (the one named `preferred`, else the
// first). It asks for no character: Create or Load leave once enter_world_server takes it. None
// when that sign-in will not enter a world with this list.
std::optional<EarlyGame> open_early_game(const net::CharListReply& list, const Credentials& account,
                                         const Service& service, std::string_view preferred,
                                         const LinkOpener& open);

// The greeting's credentials, each encrypted with the key; an error when one cannot be.
base::Result<proto::client::Hello> build_hello(const Credentials& credentials, int32_t game_id,
                                               int32_t key_time, proto::Bytes key,
                                               GameKeyOverride game_key = std::nullopt);

// Ends the session and returns to the character screen with `message` as an error notice: the
// character list is asked for again, or, after the character's death, its fame (the memorial).
void leave_game(App& app, std::optional<std::string> message);

}  // namespace qlm::app

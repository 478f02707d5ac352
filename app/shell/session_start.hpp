#pragma once
// The session start-up, run once right after the graphics start-up has succeeded: the account
// service, the updater, and a handed-over game or the sign-in.

#include "base/result.hpp"
#include "client/app.hpp"
#include "client/world_entry.hpp"

#include <optional>
#include <string>

namespace qlm::app {

// Checks the command line, chooses the account service and the way to the world servers,
// creates the audio state, starts the updater and then re-enters a handed-over game, signs in
// (credentials file, saved sign-in, saved guest) or leaves the player on the main menu. An
// argument that is no option or a bad credentials file stops it with an error notice. A
// handed-over game is greeted with the built-in game server key unless `game_key` gives one.
void start_session(App& app, GameKeyOverride game_key = std::nullopt);

// Starts the character-list request the session start-up will make (credentials file, saved
// sign-in or saved guest) on its own thread, before the window and the graphics start; it changes
// nothing else. start_session takes it or drops it.
void start_sign_in_early(App& app);

// The email and password of a credentials file ("email:" and "password:" lines); the error
// texts are the notices of the start-up.
base::Result<Credentials> read_credentials_file(const std::string& path);

}  // namespace qlm::app

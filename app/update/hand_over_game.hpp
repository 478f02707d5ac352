#pragma once
// The hand-over as the application drives it with its game session: starting the new version
// with the record of the running game, the per-frame watch with the quit or the fall-back, and
// the pieces a resumed client uses to re-enter the game the record names.

#include "session/game.hpp"
#include "update/hand_over.hpp"
#include "update/resume.hpp"
#include "update/update_state.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qlm::app {

// What the hand-over reads and changes of the application state; the frame driver gathers it.
struct HandOverApp {
  HandOver& hand_over;
  bool& hand_over_failed;
  bool& quit;
  std::optional<Game>& session;
  int32_t now_ms;  // the frame's application clock
};

// What the record and the new command line are made of.
struct NewVersionSource {
  const UpdaterHandle* updater = nullptr;  // none: updates are off
  std::optional<WindowState> window;       // the window's placement now; none without a window
  std::optional<std::pair<std::string, std::string>> credentials;  // email (or guest id), password
  std::span<const std::string> args;  // the running process's command line, program name first
};

// The frame's hand-over step while updates are on, with this frame's updater report: a Ready
// version is announced once in the chat ("Version {} is ready: …"); it arms the session to hand
// over at the next portal, or, without a session, starts the new version when the menu is calm
// (no confirmation, account request or changelog pending; the main menu, the character select,
// or an empty sign-in form). A parked world change starts the new version with its destination.
// Then the running hand-over is watched.
void poll_hand_over(HandOverApp& app, const NewVersionSource& source, const UpdateState& state,
                    bool menu_calm, std::string& announced_version, HandOverClock::time_point now);

// Starts the new version with the record (the session's chat, `game` as its game) and sets
// `hand_over` running. Nothing happens without an updater or a window, or while an installation
// is under way (a later frame tries again). A start that fails logs "updates: {}" at warn, sets
// `hand_over_failed`, and with a session stops waiting at the portal and follows a parked world
// change; no chat line.
void hand_over_to_new_version(HandOverApp& app, const NewVersionSource& source,
                              std::optional<ResumeGame> game);

// The frame's watch of a running hand-over: "shown" logs "updates: the new version took over" and
// sets `quit`; a failure logs "updates: {}" at warn, ends the hand-over, sets `hand_over_failed`
// and, with a session, follows a parked world change (to the Nexus should that server refuse)
// and says so in the chat.
void watch_hand_over(HandOverApp& app, HandOverClock::time_point now,
                     HandOverClock::duration limit = kHandOverLimit);

// The record's game for a parked world change: its destination, on the session's current server
// when the change names no host, with the session's character.
std::optional<ResumeGame> resume_game_of(const Game& session);

// The chat log as the record carries it (ages at `now`), and back again in the new process.
std::vector<ResumeChat> resume_chat_of(const std::vector<ChatLine>& chat, int32_t now);
std::vector<ChatLine> restored_chat(std::vector<ResumeChat> chat, int32_t now);

// The session of a resumed client: to the record's server through `relay` (none: plain TCP),
// greeted with `hello` carrying the record's game id, key time and key, loading its character;
// then `nexus_if_refused`, "Entering {}…" and the restored chat log.
Game open_resumed_game(const ResumeGame& game, std::optional<std::string> relay, proto::client::Hello hello,
                       std::vector<ChatLine> chat, LinkOpener open);

}  // namespace qlm::app

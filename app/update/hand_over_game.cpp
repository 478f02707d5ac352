/*
 * Moves a player from this process to a newly installed version, or back to normal play when that
 * fails. Each frame poll_hand_over() arms the session or starts the child, then watch_hand_over()
 * turns the child's outcome into a quit or a fallback. A world change parked in the session
 * becomes the record's game on the way out and is followed here on failure. Once hand_over_failed
 * is set, nothing here clears it, so later frames neither arm the session nor start from the menu.
 * The last functions convert the game and chat to and from the record.
 */
#include "update/hand_over_game.hpp"

#include "base/log.hpp"
#include "release/version.hpp"

#include <fmt/format.h>

namespace qlm::app {
namespace {

// The hand-over's own outcome lines go to the application's target.
spdlog::logger& app_log() { return base::log("quillmoor"); }

constexpr std::string_view kCouldNotStartText =
    "The new version couldn't start; it will the next time you open the game.";

// The session carries on in this version: no more waiting at the portal, and a world change held
// back for the new version is made here instead.
void carry_on(Game& session, bool nexus_if_refused) {
  session.hand_over_at_portal = false;
  // Emptied before reconnecting, so a later frame does not find the same change still parked and
  // start another child for it.
  std::optional<proto::server::Reconnect> parked = std::exchange(session.parked_reconnect, std::nullopt);
  if (!parked) return;
  if (nexus_if_refused) session.nexus_if_refused = true;
  session.reconnect(*parked);
}

void fail_at_start(HandOverApp& app, const std::string& message) {
  app_log().warn("updates: {}", message);
  app.hand_over_failed = true;
  // Passing false leaves nexus_if_refused as it was; only a failure after a successful start turns
  // it on.
  if (app.session) carry_on(*app.session, false);
}

}  // namespace

void poll_hand_over(HandOverApp& app, const NewVersionSource& source, const UpdateState& state,
                    bool menu_calm, std::string& announced_version, HandOverClock::time_point now) {
  if (const auto* ready = std::get_if<UpdateState::Ready>(&state.kind)) {
    if (ready->version != announced_version) {
      // Noted even without a session, so a version that became ready at the menu is not announced
      // in a game opened later.
      announced_version = ready->version;
      if (app.session) {
        app.session->add_chat_line(
            "", "",
            fmt::format("Version {} is ready: it starts when you next take a portal.", ready->version), 0, 0,
            -1, app.now_ms);
      }
    }
    if (app.hand_over.idle() && !app.hand_over_failed) {
      if (app.session) {
        app.session->hand_over_at_portal = true;
      } else if (menu_calm) {
        hand_over_to_new_version(app, source, std::nullopt);
      }
    }
  }
  // Independent of the Ready branch. When the start returns without a failure, as while the claim
  // is refused for the moment, the change stays parked and this runs again next frame.
  if (app.hand_over.idle() && app.session && app.session->parked_reconnect) {
    hand_over_to_new_version(app, source, resume_game_of(*app.session));
  }
  watch_hand_over(app, now);
}

void hand_over_to_new_version(HandOverApp& app, const NewVersionSource& source,
                              std::optional<ResumeGame> game) {
  if (!source.updater || !source.window) return;
  // Claimed before the record is built, and moved into the running hand-over on success. Only
  // not_ready counts as a failure; another refusal leaves the state untouched for a later try.
  base::Result<InstallClaim, ClaimRefusal> claim = claim_installed_release(source.updater->shared);
  if (!claim) {
    if (claim.error() == ClaimRefusal::not_ready) fail_at_start(app, "the installed version is incomplete");
    return;
  }

  Resume record;
  record.from_version = std::string(release::client_version());
  if (source.credentials) {
    record.email = source.credentials->first;
    record.password = source.credentials->second;
  }
  record.game = std::move(game);
  record.window = *source.window;
  if (app.session) record.chat = resume_chat_of(app.session->chat, app.now_ms);

  auto running = start_new_version(source.updater->exe_path, hand_over_arguments(source.args),
                                   resume_line(record), std::move(*claim));
  if (!running) return fail_at_start(app, running.error().text);
  app.hand_over.running = std::move(*running);
}

void watch_hand_over(HandOverApp& app, HandOverClock::time_point now, HandOverClock::duration limit) {
  if (app.hand_over.idle()) return;
  const HandOverOutcome outcome = watch_new_version(*app.hand_over.running, now, limit);
  switch (outcome.kind) {
    case HandOverOutcome::Kind::waiting:
      return;
    case HandOverOutcome::Kind::took_over:
      app_log().info("updates: the new version took over");
      // The running hand-over is kept, so its install claim is not given back here while this
      // process winds down.
      app.quit = true;
      return;
    case HandOverOutcome::Kind::failed:
      break;
  }
  app_log().warn("updates: {}", outcome.message);
  // Joins the pipe threads and gives back the claim before the session carries on. The outcome
  // holds its own copy of the message.
  app.hand_over.running.reset();
  app.hand_over_failed = true;
  if (!app.session) return;
  // The child may have been given this same destination and key, so the session is allowed to fall
  // back if the server refuses them.
  carry_on(*app.session, true);
  app.session->add_chat_line("*Error*", "", kCouldNotStartText, 0, 0, -1, app.now_ms);
}

std::optional<ResumeGame> resume_game_of(const Game& session) {
  if (!session.parked_reconnect) return std::nullopt;
  const proto::server::Reconnect& parked = *session.parked_reconnect;
  ResumeGame game;
  // An empty host means the current server, and then the port in the change is ignored too.
  if (parked.host.empty()) {
    game.host = session.target.host;
    game.port = session.target.port;
  } else {
    game.host = parked.host;
    // The port as the session itself would take it on following the change.
    game.port = static_cast<uint16_t>(static_cast<uint32_t>(parked.port) & 0xFFFF);
  }
  game.game_id = parked.game_id;
  game.key_time = parked.key_time;
  game.key = parked.key;
  game.char_id = session.character_id;
  game.name = parked.name;
  return game;
}

std::vector<ResumeChat> resume_chat_of(const std::vector<ChatLine>& chat, int32_t now) {
  std::vector<ResumeChat> carried;
  carried.reserve(chat.size());
  for (const ChatLine& line : chat) {
    // Colours go through a signed type and come back unchanged: 0xFFFFFFFF is carried as -1 and
    // restored_chat() casts it back. An age is stored instead of a time because the new process
    // counts on its own clock.
    carried.push_back({line.name, line.recipient, line.text, static_cast<int32_t>(line.name_color),
                       static_cast<int32_t>(line.text_color), line.stars, chat_age(now, line.time)});
  }
  return carried;
}

// Takes the list by value so that the strings can be moved out; the order of the lines is kept.
std::vector<ChatLine> restored_chat(std::vector<ResumeChat> chat, int32_t now) {
  std::vector<ChatLine> lines;
  lines.reserve(chat.size());
  for (ResumeChat& line : chat) {
    lines.push_back({std::move(line.name), std::move(line.recipient), std::move(line.text),
                     static_cast<uint32_t>(line.name_color), static_cast<uint32_t>(line.text_color),
                     line.stars, chat_time_from_age(now, line.age)});
  }
  return lines;
}

Game open_resumed_game(const ResumeGame& game, std::optional<std::string> relay, proto::client::Hello hello,
                       std::vector<ChatLine> chat, LinkOpener open) {
  // These three replace whatever the caller put in the greeting, and must be set before the
  // session is created from it.
  hello.game_id = game.game_id;
  hello.key_time = game.key_time;
  hello.key = game.key;
  Game session =
      Game::create(net::ConnectTarget{game.host, std::move(relay), game.port}, hello,
                   world::CharacterChoice{world::CharacterChoice::Load{game.char_id}}, std::move(open));
  session.nexus_if_refused = true;
  session.status = fmt::format("Entering {}…", game.name);
  // Replaces the new session's log as a whole, so lines added before this point would be lost.
  session.chat = std::move(chat);
  return session;
}

}  // namespace qlm::app

/*
 * Runs one play session on the game thread: it opens or adopts a connection, applies the
 * connection's events to the world, and carries the player over changes of world and dropped
 * connections. An update first serves a due retry, then the entry's status text, then what is left
 * of a split Update, and only then new events, so packets take effect in their order of arrival.
 * Going to another world inside the session passes through reconnect, which replaces the link and
 * the shared session together. A parked Reconnect or a retry not yet due stops an update before it
 * reads anything.
 */
#include "session/game.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/log.hpp"
#include "base/numbers.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "net/http_client.hpp"

namespace qlm::app {
namespace {

spdlog::logger& game_log() { return base::log("quillmoor::game"); }

// Only a Load choice names an existing character; otherwise the id is -1 until Joined brings the
// real one.
int32_t character_of(const world::CharacterChoice& choice) {
  if (const auto* load = std::get_if<world::CharacterChoice::Load>(&choice.choice)) return load->char_id;
  return -1;
}

bool player_joined(const std::optional<world::World>& world) { return world && world->player_id.has_value(); }

}  // namespace

std::optional<int32_t> WaveClock::shown_seconds(int32_t now) const {
  switch (mode) {
    case WaveMode::Fixed:
      return seconds;
    case WaveMode::Counting:
      // The wrapping difference survives the clock's overflow, and a stamp ahead of now counts as
      // no time passed. With seconds 10, stamp 5000 and now 7999 the result is 10 + 2999 / 1000 =
      // 12.
      return base::wrap_add(seconds, std::max(base::wrap_sub(now, stamp), 0) / 1000);
    case WaveMode::None:
      break;
  }
  return std::nullopt;
}

std::string end_status_text(std::string_view text) {
  // Tested first: a certificate text that also begins with "can't connect" would otherwise be
  // shown as an unreachable server.
  if (text.find(net::kCertificateRefusedWords) != std::string_view::npos)
    return std::string(kCertificateRefusedText);
  const bool cannot_connect = text.size() > 12 && text.starts_with("can't connect");
  if (cannot_connect || text.find("/ws/") != std::string_view::npos) return std::string(kUnreachableText);
  return fmt::format("Disconnected: {}", text);
}

std::string sent_counts_text(const std::map<std::string, uint32_t, std::less<>>& counts) {
  std::string out = "{";
  for (const auto& [name, count] : counts) {
    // Anything beyond the opening brace means that an entry came before this one.
    if (out.size() > 1) out += ", ";
    out += fmt::format("\"{}\": {}", name, count);
  }
  return out + "}";
}

Game::Game(const world::CharacterChoice& choice)
    : session(std::make_shared<SharedSession>(world::SessionState(choice))) {}

// The entry's fields must be set before the connection opens, since open_connection reads the
// opener, the target and the greeting from them.
Game Game::create(const net::ConnectTarget& target, const proto::client::Hello& hello,
                  const world::CharacterChoice& choice, LinkOpener open) {
  Game game(choice);
  game.start_entry(target, hello, choice, std::move(open));
  game.open_connection();
  return game;
}

// The early connection has its greeting behind it and answers through its own shared session, so
// both are taken over and nothing is sent here. The opener is kept for later reconnects.
Game Game::adopt(EarlyGame early, LinkOpener open) {
  Game game(early.choice);
  game.session = SessionHold(std::move(early.session));
  game.start_entry(early.target, early.hello, early.choice, std::move(open));
  game.connection = std::move(early.link);
  return game;
}

void Game::start_entry(const net::ConnectTarget& to, const proto::client::Hello& greeting,
                       const world::CharacterChoice& choice, LinkOpener open) {
  open_link = std::move(open);
  target = to;
  hello = greeting;
  hello.extra_data.clear();
  character_id = character_of(choice);
  status = fmt::format("Connecting to {}:{}…", target.host, target.port);
}

void Game::open_connection() {
  deferred_update.reset();  // the old connection's, for the world it leaves
  connection = open_link(target, session.shared);
  // The count belongs to one link; follow_entry compares it with the link's received bytes to see
  // whether the server still sends.
  bytes_seen = 0;
  proto::client::Hello greeting = hello;
  greeting.extra_data.clear();
  connection.send(greeting);
}

void Game::update(int32_t now, const data::Definitions& defs) {
  // A parked Reconnect has already closed the link and dropped the world, so nothing is left to
  // advance.
  if (parked_reconnect) return;
  if (retry == RetryState::Waiting) {
    if (now < retry_due) return;
    game_log().info("reconnecting to the Nexus (try {})", retry_count);
    go_to_nexus();
    // reconnect has just written its own "Entering" text; the lost-connection text goes back over
    // it before entry_step saves the status.
    status = kLostText;
    retry = RetryState::Trying;
    entry_step(now);
  }
  follow_entry(now);
  // The ground under the player is looked at again after every Move, when it went out.
  if (const uint32_t moves = session.shared->moves_sent(); moves != session.moves_seen) {
    session.moves_seen = moves;
    if (world) world->update_ground_speed(defs);
  }
  // One allowance for the whole frame, shared by the held-back Update and those read after it. If
  // it were 50, a remainder of 30 objects would leave 20, and a following Update of 35 would be
  // split into 20 now and 15 in the next frame.
  size_t budget = kNewObjectsPerFrame;
  if (deferred_update) apply_deferred_update(budget, now, defs);
  // No event is read while part of an Update is held back, or later packets would be applied
  // before objects that arrived ahead of them.
  while (!deferred_update) {
    std::optional<net::ConnectionEvent> event = connection.next_event();
    if (!event) break;
    if (std::holds_alternative<net::event::Connected>(*event)) {
      // During a retry the lost-connection text stays instead.
      if (retry == RetryState::Idle) status = "Connected, entering the game…";
      entry_step(now);
    } else if (auto* packet = std::get_if<net::event::Packet>(&*event)) {
      // An event can come without a packet; then only its cost is handed back.
      auto* update = packet->packet ? std::get_if<proto::server::Update>(packet->packet.get()) : nullptr;
      if (update && update->new_objects.size() > budget) {
        // Its memory stays the backlog's until the last part is applied.
        deferred_update = DeferredUpdate{std::move(*update), 0, false, packet->cost};
        apply_deferred_update(budget, now, defs);
      } else {
        if (update) budget -= update->new_objects.size();
        if (packet->packet) handle_packet(*packet->packet, now, defs);
        work_done(packet->cost);
      }
    } else if (!handle_closed(std::get<net::event::Closed>(*event).text, now)) {
      // The session has ended or waits for its next try, so this link has no more to give.
      return;
    }
    // A held-back change of world stops the work at once, as at the start of a frame; the
    // connection left behind answers nothing more.
    if (ended || parked_reconnect) {
      session.shared->retire();
      return;
    }
  }
}

void Game::work_done(net::WorkCost work) {
  // A link may leave done unset when nothing counts its backlog.
  if (connection.done) connection.done(work);
}

// Applies the next slice of the held Update, which must exist. Tiles go with the first slice and
// removals with the last, so the slices together act as the whole would. With 120 objects and 50
// allowed per frame, the slices are 0 to 49, 50 to 99 and 100 to 119.
void Game::apply_deferred_update(size_t& budget, int32_t now, const data::Definitions& defs) {
  DeferredUpdate& deferred = *deferred_update;
  std::vector<proto::server::NewObject>& objects = deferred.update.new_objects;
  proto::server::Update part;
  if (deferred.next == 0) part.tiles = std::move(deferred.update.tiles);
  // When earlier Updates have used up the allowance this is 0: the tiles still go out now, and the
  // objects wait for the next frame.
  const size_t take = std::min(budget, objects.size() - deferred.next);
  const auto from = objects.begin() + std::ptrdiff_t(deferred.next);
  part.new_objects.assign(std::make_move_iterator(from),
                          std::make_move_iterator(from + std::ptrdiff_t(take)));
  deferred.next += take;
  budget -= take;
  const bool last_part = deferred.next == objects.size();
  if (last_part) part.removed = std::move(deferred.update.removed);  // drops come after the new objects
  // The reader acknowledged the whole Update; the part is handled while the rest is still held,
  // so that it knows it is one.
  const net::WorkCost cost = deferred.cost;
  handle_packet(proto::ServerPacket(std::move(part)), now, defs);
  if (!last_part) return;
  deferred_update.reset();
  work_done(cost);
}

// A ServerShoot is acknowledged only when the player owns it, an EnemyShoot whoever fired it.
// Without a world, or with a shooter that is unknown or dead, the time sent is -1.
void Game::acknowledge_shot(const proto::ServerPacket& packet, int32_t now) {
  std::optional<int32_t> owner;
  if (const auto* shot = std::get_if<proto::server::ServerShoot>(&packet)) {
    if (session.player_id && *session.player_id == shot->owner_id) owner = shot->owner_id;
  } else if (const auto* shot = std::get_if<proto::server::EnemyShoot>(&packet)) {
    owner = shot->owner_id;
  }
  if (!owner) return;
  const world::WorldObject* shooter = world ? world->find(uint32_t(*owner)) : nullptr;
  // -1: the server learns that the client never saw this shot.
  connection.send(proto::client::ShootAck{shooter && !shooter->dead ? now : -1});
}

// Changes to the session itself come first, so that react and react_in_world find the world and
// player id this packet brought. Failure, Reconnect and a refused map return before either runs.
void Game::handle_packet(const proto::ServerPacket& packet, int32_t now, const data::Definitions& defs) {
  // The connection's reader has answered the packet already, in the order of arrival, all but a
  // shot, whose acknowledgement carries the time it starts in the World: now.
  acknowledge_shot(packet, now);
  if (const auto* ping = std::get_if<proto::server::Ping>(&packet)) {
    // A negative time means no measurement and clears the latency.
    latency = ping->time >= 0 ? std::optional<int32_t>(ping->time) : std::nullopt;
  }

  if (const auto* map = std::get_if<proto::server::MapInfo>(&packet)) {
    session.map_info = *map;
    // The sides are signed on the wire: above 32767 they are negative, a map without squares.
    base::Result<world::World> created =
        world::World::create(static_cast<int16_t>(map->width), static_cast<int16_t>(map->height), map->display_name,
                             map->seed);
    if (!created) {
      // A map too large to hold: the session ends rather than going on without a world.
      game_log().info("map refused: {}", created.error().text);
      connection.close();
      world.reset();
      end_session(created.error().text);
      return;
    }
    world = std::move(*created);
    if (effects) effects->reset_for_map();
    wave.mode = WaveMode::None;
    show_star_rank = map->second_switch;
    music = map->music;
    last_level = 0;
    quest_chest_damage.clear();
    status = fmt::format("Entering {}…", map->display_name);
    entry_step(now);
  } else if (const auto* joined = std::get_if<proto::server::Joined>(&packet)) {
    if (retry != RetryState::Idle) {
      game_log().info("back in after a dropped connection ({} tries)", retry_count);
      add_chat_line("", "", "The connection dropped: you're back in the Nexus.", 0, 0, -1, now);
    }
    // retry_count is kept on purpose: if this connection drops soon after the join, handle_closed
    // goes on from it.
    retry = RetryState::Idle;
    character_id = joined->char_id;
    session.player_id = joined->object_id;
    if (world) world->player_id = uint32_t(joined->object_id);
    quest_damage.reset();
    nexus_if_refused = false;
    connection.send(proto::client::QuestDamageSubscribe{});
    // Until the player's object arrives the world is black: the status keeps saying why, and the check after
    // the reactions clears it once the object is there.
    if (status == kSilentServerText || status == kSlowServerText) status = entry_status;
    joined_ms = now;
    entry_step(now);
  } else if (const auto* failure = std::get_if<proto::server::Failure>(&packet)) {
    handle_failure(*failure);
    return;
  } else if (const auto* order = std::get_if<proto::server::Reconnect>(&packet)) {
    // With hand_over_at_portal set, the session stops here and leaves the order in
    // parked_reconnect; otherwise this same Game follows it.
    if (hand_over_at_portal) {
      connection.close();
      world.reset();
      status = fmt::format("Entering {}…", order->name);
      parked_reconnect = *order;
    } else {
      reconnect(*order);
      entry_step(now);
    }
    return;
  }
  react(packet, now, defs);
  if (world) react_in_world(packet, now, defs);
  if (entry_step_ms && !failed && world && world->player()) {
    status.clear();
    entry_step_ms.reset();
  }
}

// Restarts the wait that follow_entry measures and saves the current text, which Joined puts back
// if a slow or silent server message has replaced it.
void Game::entry_step(int32_t now) {
  entry_step_ms = now;
  entry_status = status;
}

void Game::follow_entry(int32_t now) {
  if (ended || failed || (world && world->player())) return;
  // No step has been noted yet, as on the first update after create or adopt: the wait starts now.
  if (!entry_step_ms) return entry_step(now);
  if (const uint64_t received = connection.received ? connection.received() : 0; received != bytes_seen) {
    bytes_seen = received;
    bytes_seen_ms = now;
  }
  if (base::wrap_sub(now, *entry_step_ms) < kSilentServerMs) return;
  // Bytes that came in recently, even if they don't yet make up a whole packet, tell a slow server
  // from a silent one.
  const bool still_sending = bytes_seen_ms && base::wrap_sub(now, *bytes_seen_ms) < kSilentServerMs;
  status = still_sending ? kSlowServerText : kSilentServerText;
}

void Game::handle_failure(const proto::server::Failure& failure) {
  const bool nexus_instead = nexus_if_refused;
  // Cleared before the cases below, so the fallback is tried once: a refusal by the Nexus itself
  // is reported to the player.
  nexus_if_refused = false;
  const std::string message = base::escape_for_log(failure.message);
  if (nexus_instead && !player_joined(world)) {
    game_log().info("{}: going to the Nexus instead", message);
    go_to_nexus();
  } else if (retry != RetryState::Idle && failure.message.starts_with("Account in Use")) {
    game_log().info("{}: trying again", message);
    // retry stays as it is, so a Closed event for this link counts as one more unsuccessful try
    // and schedules the next.
    connection.close();
  } else {
    retry = RetryState::Idle;
    failed = true;
    // The server's reason is what the player reads, also once it closes the connection.
    constexpr size_t kShownChars = 200;
    const bool blank = base::trim_white_space(failure.message).empty();
    status = blank ? std::string(kNoReasonText) : base::cut_with_ellipsis(message, kShownChars);
    game_log().warn("the server failed the session: {}", message);
  }
}

// Decides between another try and the end of the session. A steady session that drops gets step 0
// and retry_count 1; if that try is lost too, step 1 and retry_count 2, and so on. Step 11 is the
// last, as it leaves 12 and the next loss during the retry ends the session.
bool Game::handle_closed(const std::string& text, int32_t now) {
  game_log().info("disconnected: {}", base::escape_for_log(text));
  std::optional<int32_t> step;
  if (retry == RetryState::Idle) {
    // A connection lost this soon after joining doesn't start over at step 0, so a server that
    // keeps dropping the player is not tried again at the first delay each time.
    const bool soon_after_join = joined_ms && base::wrap_sub(now, *joined_ms) < kSteadyJoinMs;
    constexpr int32_t kLastStep = int32_t(std::size(kRetryDelays)) - 1;
    // Only a player who was in the world, alive and not refused is brought back. The cap matters
    // because retry_count can be 12 after a join on the last try.
    if (player_joined(world) && !died && !failed)
      step = soon_after_join ? std::min(retry_count, kLastStep) : 0;
  } else if (retry_count <= 11) {
    step = retry_count;
  } else {
    retry = RetryState::Idle;
  }
  if (!step) {
    end_session(text);
    return false;
  }
  connection.close();
  world.reset();
  trade.reset();
  invite.reset();
  status = kLostText;
  retry = RetryState::Waiting;
  // update leaves the session alone until this time, then goes to the Nexus. The table must have
  // an entry for each step up to 11.
  retry_due = base::wrap_add(now, kRetryDelays[*step]);
  retry_count = *step + 1;
  return false;
}

void Game::end_session(const std::string& text) {
  // After a Failure the server's own reason stays on the screen.
  if (!failed) status = end_status_text(text);
  ended = true;
}

// Moves this session to the world the order names. The old link closes first, and the new shared
// session must be in place before open_connection, which passes it to the new link's reader.
void Game::reconnect(const proto::server::Reconnect& packet) {
  world_changes = base::wrap_add(world_changes, 1);
  connection.close();
  // An empty host means the same server, and then the order's port is ignored too.
  if (!packet.host.empty()) {
    target.host = packet.host;
    // The low 16 bits are the port, so one that arrived as a negative number comes out right:
    // -15536 becomes 50000.
    target.port = uint16_t(uint32_t(packet.port) & 0xFFFF);
  }
  hello.game_id = packet.game_id;
  hello.key_time = packet.key_time;
  hello.key = packet.key;
  failed = false;
  // The new connection's state: everything but the character forgotten.
  world::SessionState fresh = session.shared->state();
  fresh.reset_for_new_server(character_id);
  session = SessionHold(std::make_shared<SharedSession>(std::move(fresh)));
  open_connection();
  world.reset();
  view_radius = 15;
  status = fmt::format("Entering {}…", packet.name);
}

// Builds the order a server would send, with no host, so that the current server is kept and the
// usual path does the rest.
void Game::go_to_nexus() {
  proto::server::Reconnect nexus;
  nexus.name = "Nexus";
  nexus.port = target.port;
  nexus.game_id = -2;
  nexus.key_time = -1;
  reconnect(nexus);
}

FinishedGame Game::finish() {
  if (!sent_counts.empty()) game_log().info("sent: {}", sent_counts_text(sent_counts));
  connection.close();
  // The id is the one Joined gave, or the one from the character choice if the session never got
  // that far.
  return {died, character_id};
}

void Game::add_chat_line(std::string_view name, std::string_view recipient, std::string_view text,
                         uint32_t name_colour, uint32_t text_colour, int32_t stars, int32_t time) {
  std::string_view me;
  if (world) {
    if (const world::WorldObject* player = world->player()) me = player->name().value_or("");
  }
  // For a private line the partner is the other side: the sender if the player received it, the
  // recipient if the player wrote it, unless that name starts with an asterisk. Only a repeat of
  // the latest partner is skipped, so lines with A, A, B, A leave A, B, A.
  if (!recipient.empty()) {
    std::string_view partner;
    if (recipient == me) partner = name;
    else if (name == me && !recipient.starts_with("*")) partner = recipient;
    if (!partner.empty() && (whisper_partners.empty() || whisper_partners.back() != partner)) {
      whisper_partners.emplace_back(partner);
    }
  }
  chat.push_back({std::string(name), std::string(recipient), std::string(text), name_colour, text_colour, stars, time});
  // The oldest lines go, leaving the newest kMaxChatLines.
  if (chat.size() > kMaxChatLines) chat.erase(chat.begin(), chat.end() - std::ptrdiff_t(kMaxChatLines));
}

void Game::play(std::string name, float volume, uint8_t channel) {
  sounds.push_back({std::move(name), volume, channel});
}

// Makes links over the real network. The opener can be called again for each reconnect; the clock
// is shared by all its connections, while each answerer keeps the session it was opened with.
LinkOpener network_link_opener(std::shared_ptr<AnswerClock> clock) {
  return
      [clock = std::move(clock)](const net::ConnectTarget& target, std::shared_ptr<SharedSession> session) {
        // The time and the answer under one lock: the answers leave in the clock's order.
        net::PacketAnswerer answer = [clock, session](const proto::ServerPacket& packet,
                                                      const net::AnswerQueue& send) {
          clock->answer_now([&](int32_t now) { session->answer(packet, now, send); });
        };
        auto connection = std::make_shared<net::Connection>(
            net::Connection::open(target, std::move(answer), kPendingWorkBound));
        // The functions share ownership of the connection, which therefore lives as long as any
        // copy of them.
        return GameLink{
            .send = [connection](const proto::ClientPacket& packet) { connection->send(packet); },
            .close =
                [connection, session] {
                  // Retired before the close, so that a packet arriving in between is no longer
                  // answered.
                  session->retire();
                  connection->close();
                },
            .next_event = [connection] { return connection->events().try_recv(); },
            .done = [connection](net::WorkCost work) { connection->done(work); },
            .received = [connection] { return connection->received_bytes(); },
        };
      };
}

}  // namespace qlm::app

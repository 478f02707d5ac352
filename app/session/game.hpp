#pragma once
// The session with one world server while the player is in a world: the connection and its life
// (greeting, back-off reconnects, changes of world), the reactions to server packets and the
// player's actions as packets. Runs on the main thread; time is the frame's `now` in ms.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "audio/queued_sound.hpp"
#include "data/definitions.hpp"
#include "net/connection.hpp"
#include "proto/client_packet.hpp"
#include "proto/server_packet.hpp"
#include "session/early_game.hpp"
#include "session/effect_sink.hpp"
#include "session/game_link.hpp"
#include "session/shared_session.hpp"
#include "session/world_texts.hpp"
#include "world/session_state.hpp"
#include "world/world.hpp"

namespace qlm::app {

struct ChatLine {
  std::string name;       // empty for the client's lines and plain notices; "*Error*" for errors
  std::string recipient;  // empty: public; a name: whisper; "*Guild*" or "*Party*"
  std::string text;
  uint32_t name_color = 0;
  uint32_t text_color = 0;
  int32_t stars = -1;
  int32_t time = 0;
};

namespace invite {
struct Trade {
  std::string partner;
};
struct Party {
  std::string inviter;
  int32_t value = 0;  // sent back unchanged when accepting
};
struct Guild {
  std::string inviter;
  std::string guild;
};
}  // namespace invite
using PendingInvite = std::variant<invite::Trade, invite::Party, invite::Guild>;

struct TradeSession {
  std::string partner;
  std::vector<proto::TradeItem> my_items;
  std::vector<proto::TradeItem> partner_items;
  std::vector<bool> my_offer;
  std::vector<bool> partner_offer;
  int32_t last_change = 0;
  bool partner_accepted = false;
  bool i_accepted = false;
};

// What both offers come to: the offered counts, the free inventory slots of each side (the first
// four slots are equipment and never count) and whether a side cannot take what it would get.
struct TradeRoom {
  int64_t mine_offered = 0, theirs_offered = 0;
  int64_t my_free = 0, their_free = 0;
  bool my_side_full = false, their_side_full = false;
};
TradeRoom trade_room(const TradeSession& trade);
inline constexpr int32_t kTradeSettleMs = 3000;  // an offer must stand this long before Accept
// Milliseconds until Accept may be pressed; 0 or less once the offers have stood long enough.
int32_t trade_wait_ms(const TradeSession& trade, int32_t now);
// Both sides have room and the offers have stood long enough.
bool trade_ready(const TradeSession& trade, int32_t now);

namespace market {
struct SearchResult {
  std::vector<proto::MarketOffer> offers;
  std::string text;
};
struct BuyResult {
  int32_t code = 0;
  std::string text;
  int32_t value = 0;
};
struct AddResult {
  int32_t code = 0;
  std::string text;
};
struct RemoveResult {
  int32_t code = 0;
  std::string text;
};
struct MyOffersResult {
  std::vector<proto::MarketOffer> offers;
};
}  // namespace market
using MarketReply = std::variant<market::SearchResult, market::BuyResult, market::AddResult,
                                 market::RemoveResult, market::MyOffersResult>;

enum class WaveMode : uint8_t { Fixed = 0, Counting = 1, None = 2 };

struct WaveClock {
  int32_t wave = 0;
  int32_t seconds = 0;
  int32_t stamp = 0;
  WaveMode mode = WaveMode::None;
  // The seconds the side panel shows; none without a wave line.
  std::optional<int32_t> shown_seconds(int32_t now) const;
};

struct QuestDamageRow {
  std::string name;
  int32_t value = 0;
};

enum class RetryState : uint8_t { Idle, Waiting, Trying };

// Back-off delays of the reconnect tries after a dropped connection, in ms.
inline constexpr int32_t kRetryDelays[] = {500, 1000, 2000, 3000, 5000, 8000, 10000, 15000, 15000, 20000, 20000, 20000};
inline constexpr size_t kMaxChatLines = 200;
// How many new objects one frame applies: an Update with more spreads over the next frames, and
// every later packet waits behind it (the reader has answered them already).
inline constexpr size_t kNewObjectsPerFrame = 500;
// The work the reader lets wait for the game before it decodes no more: packets, and the memory
// they hold decoded. A flood then slows the server and memory stays bounded, while a world of
// many new objects waits within the bytes and the reader goes on answering.
inline constexpr net::WorkCost kPendingWorkBound{.packets = 4'000, .bytes = size_t{64} << 20};
inline constexpr double kDefaultCameraAngle = 5.497787143782138;  // 7π/4

inline constexpr std::string_view kLostText = "Connection lost: getting you back in…";
// How long entering a world may go without a step forward before the status says so.
inline constexpr int32_t kSilentServerMs = 10'000;
inline constexpr std::string_view kSilentServerText =
    "The server isn't answering.\nPress Escape, then Return home, to leave.";
inline constexpr std::string_view kUnreachableText =
    "Can't reach the game server. Check your internet connection and try again.";
// Entering a world that goes on arriving, too slowly for a step forward.
inline constexpr std::string_view kSlowServerText =
    "The server is still sending the world, slowly.\nPress Escape, then Return home, to leave.";
inline constexpr std::string_view kCertificateRefusedText =
    "The game server's certificate couldn't be verified, so the connection was not made.";
// A Failure with no words of its own.
inline constexpr std::string_view kNoReasonText = "The server ended the session without giving a reason.";
// A drop this soon after the player got in goes on with the back-off where it was: a server that
// lets the player in and drops it again is not tried at once, over and over.
inline constexpr int32_t kSteadyJoinMs = 30'000;

// What `Game::finish` hands to the caller that ends the session.
struct FinishedGame {
  bool died = false;
  int32_t character_id = -1;
};

struct Game {
  explicit Game(const world::CharacterChoice& choice);
  // Opens the connection with `open` and queues the Hello (its trailing byte field empty).
  static Game create(const net::ConnectTarget& target, const proto::client::Hello& hello,
                     const world::CharacterChoice& choice, LinkOpener open);
  // Goes on with a connection opened and greeted already, its session state and all; `open`
  // serves the connections after it.
  static Game adopt(EarlyGame early, LinkOpener open);

  LinkOpener open_link;
  GameLink connection;
  SessionHold session;
  net::ConnectTarget target;
  proto::client::Hello hello;
  std::optional<world::World> world;
  std::string status;
  // Entering a world (no player's object yet): when it last went a step forward, and the status
  // that step set, which the silent-server text replaces until the next step.
  std::optional<int32_t> entry_step_ms;
  std::string entry_status;
  std::vector<FloatingText> floating_texts;
  std::vector<SpeechBalloon> speech;
  std::vector<std::pair<uint32_t, uint64_t>> seen_conditions;  // by id, in id order
  std::vector<MarketReply> market_replies;
  std::vector<QueuedSound> sounds;
  std::optional<std::string> music;
  std::map<uint32_t, int32_t> quest_chest_damage;
  std::optional<std::vector<QuestDamageRow>> quest_damage;
  std::vector<std::string> whisper_partners;
  // The view's effects, which the packets' visual effects go to; none: they are not shown.
  EffectSink* effects = nullptr;
  bool name_result = false;
  std::optional<std::string> name_error;
  bool guild_result = false;
  std::optional<std::string> guild_error;
  std::optional<TradeSession> trade;
  std::optional<PendingInvite> invite;
  std::set<std::string> locked_accounts;
  std::set<std::string> ignored_accounts;
  std::vector<uint32_t> colours;
  std::map<uint32_t, LabelCycle> label_cycles;  // merchants' labels, by object id
  std::map<std::string, uint32_t, std::less<>> sent_counts;
  std::vector<ChatLine> chat;
  std::optional<proto::server::Reconnect> parked_reconnect;
  // The rest of an Update that did not fit in its frame's budget, from its new object `next` on.
  struct DeferredUpdate {
    proto::server::Update update;
    size_t next = 0;
    bool loot_heard = false;  // one "loot_appears" for the whole Update
    net::WorkCost cost;       // given back once the last part is applied
  };
  std::optional<DeferredUpdate> deferred_update;
  int32_t invite_time = 0;
  std::optional<int32_t> latency;
  std::optional<int32_t> quest_target;
  WaveClock wave;
  double camera_angle = kDefaultCameraAngle;
  RetryState retry = RetryState::Idle;
  int32_t retry_due = 0;
  int32_t retry_count = 0;
  std::optional<int32_t> joined_ms;  // when the player last got in
  // The bytes the connection had received when last looked at, and when that count last grew.
  uint64_t bytes_seen = 0;
  std::optional<int32_t> bytes_seen_ms;
  int32_t character_id = -1;
  int32_t world_changes = 0;
  int32_t view_radius = 15;
  int32_t view_radius_time = world::kLongAgo;
  int32_t last_level = 0;
  int32_t teleport_ready = 0;
  int32_t ability_ready = 0;
  std::pair<int32_t, int32_t> quest_damage_info{0, 0};
  bool ended = false;
  bool died = false;
  bool show_star_rank = false;
  bool hand_over_at_portal = false;
  bool nexus_if_refused = false;
  bool failed = false;

  // This frame's session work: drains the connection, answers, applies, keeps the session alive.
  void update(int32_t now, const data::Definitions& defs);
  // Switches to another world over a new connection.
  void reconnect(const proto::server::Reconnect& packet);
  // Switches to the Nexus of the current server.
  void go_to_nexus();
  // Logs the sent counts and closes the connection; the caller then drops the Game and returns
  // to the character screen (with `died` deciding whether the fame is asked for).
  FinishedGame finish();
  void add_chat_line(std::string_view name, std::string_view recipient, std::string_view text,
                     uint32_t name_colour, uint32_t text_colour, int32_t stars, int32_t time);

  // --- the player's actions ---
  void send(const proto::ClientPacket& packet);  // counted in sent_counts
  void use_portal(int32_t object_id);
  void drink_quick_potion(int32_t now, int index);
  void use_ability(int32_t now, double aim_x, double aim_y, double aim_angle, const data::Definitions& defs);
  void shoot(int32_t now, double angle, const data::Definitions& defs);
  void invite_to_guild(std::string_view name);
  void invite_to_party(std::string_view name);
  void request_trade(std::string_view name);
  void answer_invite(bool accept);
  void toggle_trade_slot(size_t index, int32_t now);
  void send_accept_trade(int32_t now);
  void cancel_trade();
  void say(std::string_view text);
  void escape();
  void teleport(int32_t object_id, int32_t now);
  void swap_items(int32_t now, const proto::SlotRef& from, const proto::SlotRef& to);
  void use_item(int32_t now, int32_t holder, uint8_t slot_id, int32_t item_type, const data::Definitions& defs);
  void edit_account_list(int32_t list_id, bool add, int32_t object_id);
  void set_inventory_slot(int32_t object_id, uint8_t slot_id, int32_t item_type);
  std::optional<std::string> account_id_of(int32_t object_id) const;

 private:
  void start_entry(const net::ConnectTarget& to, const proto::client::Hello& greeting,
                   const world::CharacterChoice& choice, LinkOpener open);
  void open_connection();
  void work_done(net::WorkCost work);  // tells the connection
  // Applies as much of the deferred Update as `budget` allows, and takes that from it.
  void apply_deferred_update(size_t& budget, int32_t now, const data::Definitions& defs);
  void handle_packet(const proto::ServerPacket& packet, int32_t now, const data::Definitions& defs);
  bool handle_closed(const std::string& text, int32_t now);  // false: stop this frame's work
  void handle_failure(const proto::server::Failure& failure);
  void react(const proto::ServerPacket& packet, int32_t now, const data::Definitions& defs);
  void react_in_world(const proto::ServerPacket& packet, int32_t now, const data::Definitions& defs);
  // The acknowledgement of a shot the reader left to the game: stamped with the time the shot
  // starts in the World, or -1 when the World does not know its owner.
  void acknowledge_shot(const proto::ServerPacket& packet, int32_t now);
  void end_session(const std::string& text);
  // Entering: a step forward at `now`; the status follows the player's object and the silence.
  void entry_step(int32_t now);
  void follow_entry(int32_t now);
  void play(std::string name, float volume = 1.0f, uint8_t channel = 0);
};

// The sound of a character being hit or killed, by its definition.
std::optional<std::string> monster_sound(const data::Definitions& defs, uint16_t type, bool kill);
// The "Sound" child whose "id" is `index`.
std::optional<std::string> object_sound_by_index(uint8_t index, const std::vector<data::Element>& children);
// Whether some new object is a loot container within 10 squares of the player.
bool has_loot_near(const std::vector<proto::server::NewObject>& objects, const data::Definitions& defs, double px,
                   double py);
// Whether an item's definition activates a shot.
bool activates_shoot(const std::vector<data::Element>& children);
// The session's status text after the connection ended with `text` and is not retried.
std::string end_status_text(std::string_view text);
// The map's debug form of the sent counts: {"Move": 3, "PlayerShoot": 1}.
std::string sent_counts_text(const std::map<std::string, uint32_t, std::less<>>& counts);

}  // namespace qlm::app

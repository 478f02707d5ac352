/*
 * Runs a game world for one client connection at a time on a background thread. Each connection
 * loops through the same steps: read a packet, let the visit handle it, save or undo the result,
 * send the answers, then send the ticks and pings that are due. Other threads steer this loop only
 * through atomics and members guarded by one mutex, and the loop picks their requests up on a
 * later pass. Hooks are copied out under the mutex and called after it is released, so a hook may
 * itself call the server's accessors. When a joined connection ends, its player and trader are
 * carried into the next one.
 */
#include "world_server/world_server.hpp"

#include <cmath>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

#include "testpeer/peer_link.hpp"
#include "testpeer/test_world_peer.hpp"
#include "world_server/trader.hpp"
#include "world_server/world_maps.hpp"
#include "world_server/world_visit.hpp"

namespace qlm::tools {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace server = proto::server;

// One sign-in field of a greeting: Base64 of an RSA PKCS#1 v1.5 block for the game server's key.
std::optional<std::string> decrypt_login_field(const std::string& base64,
                                               const std::string& private_key_pem) {
  // An empty field counts as decrypted to an empty string, so the caller decides whether empty is
  // acceptable; check_greeting turns down an empty email.
  if (base64.empty()) return std::string();
  std::vector<unsigned char> cipher(base64.size());
  const int decoded = EVP_DecodeBlock(cipher.data(), reinterpret_cast<const unsigned char*>(base64.data()),
                                      static_cast<int>(base64.size()));
  if (decoded <= 0) return std::nullopt;
  // The decoder counts each padding character as a byte of the output.
  size_t size = static_cast<size_t>(decoded);
  // A 256-byte block becomes 344 characters ending in "==". The decoder reports 344 / 4 * 3 = 258
  // bytes, and dropping one for each '=' gives back 256. RSA decryption needs the exact block
  // length.
  for (size_t i = base64.size(); i > 0 && base64[i - 1] == '=' && size > 0; --i) --size;
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(private_key_pem.data(), int(private_key_pem.size())), BIO_free);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
  if (!key) return std::nullopt;
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key.get(), nullptr),
                                                                  EVP_PKEY_CTX_free);
  std::vector<unsigned char> plain(EVP_PKEY_get_size(key.get()));
  // On input this is the room in the buffer; the decrypt call lowers it to the length of the
  // message, which is what the returned string is cut to.
  size_t plain_size = plain.size();
  if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
      EVP_PKEY_decrypt(ctx.get(), plain.data(), &plain_size, cipher.data(), size) != 1) {
    return std::nullopt;
  }
  return std::string(plain.begin(), plain.begin() + static_cast<ptrdiff_t>(plain_size));
}

constexpr int32_t kFirstCrowdId = 1000;
constexpr int kCrowdSize = 40;

// One crowd of the flood: knights on a ring around the player, look number `first` upwards, each
// with two solid dyes of its own and a size from 100 to 1599 (large, but never past a page); the
// crowd before it leaves.
server::Update crowd(int first, int previous_first) {
  server::Update update;
  // The knights stand 360 / 40 = 9 degrees apart, 3 squares from the fixed point (8.5, 8.5).
  for (int k = 0; k < kCrowdSize; ++k) {
    const int look = first + k;
    const double angle = k * 6.283185307179586 / kCrowdSize;
    // Multiplying by a large odd constant scatters neighbouring looks over the colour range, and
    // the shift keeps the top 24 bits below the leading 01 byte. Look 1 gives 0x019E3779, and its
    // second dye, with those 24 bits inverted, is 0x0161C886.
    const auto colour = static_cast<int32_t>(0x01000000u | (static_cast<uint32_t>(look) * 2654435761u >> 8));
    update.new_objects.push_back(placed_object(kFirstCrowdId + look, layout::type::kKnight, 8.5f + 3 * float(std::cos(angle)),
                                        8.5f + 3 * float(std::sin(angle)),
                                        {{2, 100 + look % 1500}, {32, colour}, {33, colour ^ 0x00FFFFFF}}));
    // A negative previous_first means no crowd came before. Otherwise, with previous_first 0 and
    // first 40, ids 1040 to 1079 arrive as 1000 to 1039 leave, so the two sets never overlap.
    if (previous_first >= 0) update.removed.push_back(kFirstCrowdId + previous_first + k);
  }
  return update;
}

}  // namespace

base::Result<std::unique_ptr<WorldServer>> WorldServer::start(std::chrono::milliseconds lifetime,
                                                              std::string game_private_key_pem, uint16_t port) {
  // The peer is listening before the thread exists, so port() is valid as soon as start returns,
  // and a failure here leaves no thread to clean up.
  auto peer = testpeer::TestWorldPeer::start(lifetime, port);
  if (!peer) return peer.error();
  std::unique_ptr<WorldServer> world_server(new WorldServer());
  world_server->peer_ = std::move(*peer);
  world_server->port_ = world_server->peer_->port();
  world_server->game_private_key_pem_ = std::move(game_private_key_pem);
  // The thread starts last because run() reads peer_, port_ and the key without the mutex; they
  // must be set by now and not change later. The raw pointer stays good because the destructor
  // joins the thread before the members go.
  world_server->thread_ = std::thread([raw = world_server.get()] { raw->run(); });
  return world_server;
}

WorldServer::~WorldServer() {
  // The flag must be set before the join, or run() would never leave its loop. The hooks run on
  // that thread, so the server must not be destroyed from inside one.
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
}

void WorldServer::drop_connection() { drop_ = true; }

// Holds one refusal: a second call before the next greeting replaces the first, and check_greeting
// uses it up.
void WorldServer::refuse_next(int32_t code, std::string message) {
  std::lock_guard lock(mutex_);
  refusal_ = server::Failure{code, std::move(message)};
}

// The order waits until a client has joined, even if that is on a later connection; a newer order
// replaces one still waiting.
void WorldServer::send_reconnect(server::Reconnect packet) {
  std::lock_guard lock(mutex_);
  reconnect_ = std::move(packet);
}

std::string WorldServer::greeted_email() const {
  std::lock_guard lock(mutex_);
  return greeted_email_;
}

std::vector<ReceivedPacket> WorldServer::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

bool WorldServer::wait_for(const std::function<bool(const std::vector<ReceivedPacket>&)>& ready,
                           std::chrono::milliseconds timeout) const {
  const auto deadline = Clock::now() + timeout;
  // `ready` gets a copy of the packets and runs without the mutex held. The check after the loop
  // catches a packet that came during the last sleep, and makes a zero timeout still test once.
  while (Clock::now() < deadline) {
    if (ready(received())) return true;
    std::this_thread::sleep_for(10ms);
  }
  return ready(received());
}

void WorldServer::record(int number, proto::ClientPacket packet) {
  std::lock_guard lock(mutex_);
  received_.push_back({number, std::move(packet)});
}

void WorldServer::run() {
  while (!stopping_) {
    std::unique_ptr<testpeer::PeerLink> link = peer_->accept(50ms);
    if (!link) continue;
    // The first connection is number 0, while connections() already returns 1 during it.
    const int number = connections_++;
    // A drop asked for while nobody was connected must not end this new connection.
    drop_ = false;
    serve(*link, number);
    link->close();
  }
}

void WorldServer::serve(testpeer::PeerLink& link, int number) {
  testpeer::FrameReader reader(link);
  const auto send = [&](const proto::ServerPacket& packet) {
    return link.send(proto::encode_server_packet(packet));
  };
  const auto begun = Clock::now();
  const auto since_begun = [&] {
    return static_cast<int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begun).count());
  };
  std::optional<Visit> visit;
  CharacterProgress saved;  // what the account service holds of the character played
  int32_t tick_id = 0, ping_serial = 0;
  // The first tick is due at once, so it goes out on the pass in which the client joins.
  auto next_tick = Clock::now();
  auto next_ping = Clock::now() + 100ms;
  // Each Ping carries the round trip of the last one answered, which the client shows in
  // milliseconds beside its frame rate.
  auto ping_sent = Clock::now();
  int32_t round_trip_ms = 0;
  auto next_crowd = Clock::now();
  int crowd_first = -1;
  // Sends what the visit has queued, in order, and only then reports a death, so the client's
  // packets do not wait for the death hook. Resetting the death makes sure it is reported once.
  const auto flush = [&] {
    for (const proto::ServerPacket& packet : visit->outbox)
      if (!send(packet)) return false;
    visit->outbox.clear();
    if (visit->death) {
      report_death(*visit->death);
      visit->death.reset();
    }
    return true;
  };

  while (!stopping_ && !link.ended()) {
    if (drop_.exchange(false)) break;
    // This wait paces the whole loop: at most 10 ms when idle, and at most one packet per pass, so
    // a busy client cannot hold up the ticks and pings below.
    if (std::optional<testpeer::ReceivedFrame> frame = reader.next(10ms)) {
      base::Result<proto::ClientPacket> decoded = proto::decode_client_packet(frame->id, frame->payload);
      if (!decoded) break;  // a client that speaks nonsense is disconnected
      const proto::ClientPacket packet = std::move(*decoded);
      record(number, packet);
      // Only the answer to the latest Ping is timed, because ping_sent belongs to that one. If
      // Pong 4 comes after Ping 5 has left, it is ignored and the previous round trip stays.
      if (const auto* pong = std::get_if<proto::client::Pong>(&packet); pong && pong->serial == ping_serial)
        round_trip_ms = static_cast<int32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - ping_sent).count());
      if (const auto* hello = std::get_if<proto::client::Hello>(&packet)) {
        // A second greeting on the same connection is ignored once a visit has begun. A refused
        // greeting, by contrast, leaves the connection open for another try.
        if (visit) continue;
        if (std::optional<server::Failure> refusal = check_greeting(*hello)) {
          send(*refusal);
          continue;
        }
        visit = begin_visit(hello->game_id, port_, carried_player(), carried_trader());
        send(map_info(visit->map));
      } else if (visit) {
        // The player must be settled before handle_packet sees the Load. Moving the carried player
        // out is harmless on refusal: the connection ends unjoined, so this visit is not carried
        // on.
        if (const auto* load = std::get_if<proto::client::Load>(&packet); load && !visit->joined) {
          std::optional<PlayerState> player = player_for(load->char_id, std::move(visit->player));
          if (!player) {
            send(server::Failure{0, fmt::format("Character {} not found on this account", load->char_id)});
            break;
          }
          visit->player = std::move(*player);
        }
        if (const auto* create = std::get_if<proto::client::Create>(&packet); create && !visit->joined) {
          std::optional<PlayerState> player = created_player(*create);
          if (!player) {
            send(server::Failure{0, "No free character slot on this account"});
            break;
          }
          visit->player = std::move(*player);
        }
        // The copy is taken after the player was chosen but before the packet takes effect, so
        // that keep_progress can put the whole visit back.
        Visit before = *visit;
        handle_packet(*visit, packet, since_begun());
        // What the character had on joining is the baseline; joining itself is not saved as a
        // change.
        if (!before.joined && visit->joined) saved = visit->player.progress();
        // Must come before flush: the queued answers may still be turned into refusals, which is
        // impossible once they are sent.
        keep_progress(*visit, std::move(before), saved);
        if (!flush()) break;
      }
    }
    if (!visit || !visit->joined) continue;
    std::optional<server::Reconnect> reconnect;
    {
      // Swapping with an empty optional takes the order exactly once, and the lock is gone before
      // the slow send.
      std::lock_guard lock(mutex_);
      reconnect.swap(reconnect_);
    }
    if (reconnect) send(*reconnect);
    if (trade_offered_.exchange(false) && !send(trade_request())) break;
    if (trade_opened_.exchange(false) && !send(visit->trader.start_trade(visit->player))) break;
    const auto now = Clock::now();
    if (now >= next_tick) {
      // Counted from now rather than from the missed time, so a late tick delays the next one
      // instead of causing a burst to catch up.
      next_tick = now + 200ms;
      step_visit(*visit, since_begun(), enemy_fire_held_);
      // Packets queued by the step go out before the tick, whose statuses already describe the
      // world after that step.
      if (!flush()) break;
      server::Tick tick;
      tick.tick_id = ++tick_id;
      tick.tick_time = 200;
      tick.statuses = visit->life.statuses(visit->player);
      if (!send(tick)) break;
    }
    if (flood_ && now >= next_crowd) {
      next_crowd = now + 20ms;
      // The count lives in the server, so looks go on from where an earlier connection stopped,
      // while crowd_first starts at -1 for each connection because a new client has no crowd to
      // remove.
      const int first = flooded_looks_.load();
      if (!send(crowd(first, crowd_first))) break;
      crowd_first = first;
      flooded_looks_ += kCrowdSize;
    }
    if (now >= next_ping) {
      next_ping = now + 500ms;
      ping_sent = now;
      if (!send(server::Ping{++ping_serial, round_trip_ms})) break;
    }
  }
  // Reached however the loop ended. A connection that never joined leaves the carried player and
  // trader as they were.
  if (visit && visit->joined) carry_visit(*visit);
}

std::optional<server::Failure> WorldServer::check_greeting(const proto::client::Hello& hello) {
  std::optional<server::Failure> refusal;
  {
    std::lock_guard lock(mutex_);
    refusal.swap(refusal_);
  }
  // An arranged refusal wins over the login check. Without a key nothing is decrypted and
  // greeted_email_ is left alone.
  if (refusal || game_private_key_pem_.empty()) return refusal;
  const auto email = decrypt_login_field(hello.guid, game_private_key_pem_);
  const auto password = decrypt_login_field(hello.password, game_private_key_pem_);
  if (!email || !password || email->empty()) return server::Failure{0, "Bad login"};
  std::lock_guard lock(mutex_);
  greeted_email_ = *email;
  return std::nullopt;
}

PlayerState WorldServer::carried_player() const {
  std::lock_guard lock(mutex_);
  return carried_;
}

Trader WorldServer::carried_trader() const {
  std::lock_guard lock(mutex_);
  return carried_trader_;
}

void WorldServer::carry_visit(const Visit& visit) {
  std::lock_guard lock(mutex_);
  // The dead start again as they first came.
  carried_ = visit.player.dead ? PlayerState() : visit.player;
  carried_trader_ = visit.trader;
}

void WorldServer::on_character_load(CharacterLookup lookup) {
  std::lock_guard lock(mutex_);
  character_lookup_ = std::move(lookup);
}

// Chooses between the carried player, which keeps its state from the last connection, and a fresh
// one built for char_id.
std::optional<PlayerState> WorldServer::player_for(int32_t char_id, PlayerState carried) const {
  CharacterLookup lookup;
  std::string email;
  {
    std::lock_guard lock(mutex_);
    lookup = character_lookup_;
    email = greeted_email_;
  }
  if (!lookup) {
    if (carried.char_id == char_id) return carried;
    PlayerState sample;
    sample.char_id = char_id;
    return sample;
  }
  // The lookup is asked even when the carried player has this id, so a character the account
  // service no longer knows is refused.
  const std::optional<PlayedCharacter> character = lookup(email, char_id);
  if (!character) return std::nullopt;
  // Both ids must match, since two accounts can each have a character with the same char_id.
  if (carried.char_id == char_id && carried.account_id == character->account_id) return carried;
  return PlayerState(char_id, *character);
}

void WorldServer::on_character_create(CharacterCreation create) {
  std::lock_guard lock(mutex_);
  character_creation_ = std::move(create);
}

std::optional<PlayerState> WorldServer::created_player(const proto::client::Create& create) const {
  CharacterCreation creation;
  std::string email;
  {
    std::lock_guard lock(mutex_);
    creation = character_creation_;
    email = greeted_email_;
  }
  if (!creation) return PlayerState();
  const auto created = creation(email, create.class_type, create.skin_type);
  if (!created) return std::nullopt;
  return PlayerState(created->first, created->second);
}

void WorldServer::on_progress(ProgressSave save) {
  std::lock_guard lock(mutex_);
  progress_save_ = std::move(save);
}

// `saved` is the last progress that was accepted. It moves forward only on success, so after a
// failed save the next change is still compared with what the hook really holds.
void WorldServer::keep_progress(Visit& visit, Visit before, CharacterProgress& saved) const {
  // The dead are the death report's.
  if (!before.joined || visit.player.dead) return;
  CharacterProgress now = visit.player.progress();
  if (now == saved) return;
  ProgressSave save;
  std::string email;
  {
    std::lock_guard lock(mutex_);
    save = progress_save_;
    email = greeted_email_;
  }
  base::Status kept = save ? save(email, now) : base::Status{};
  if (kept) {
    saved = std::move(now);
    return;
  }
  // The refusals are built from the new visit's answers, so this must come before the old visit
  // replaces it. The replacement undoes everything the packet did, including to the trader and the
  // map's enemies and bags.
  before.outbox = refusals(visit.outbox, kept.error().text);
  visit = std::move(before);
}

void WorldServer::on_player_death(std::function<void(const DeathRecord&)> report) {
  std::lock_guard lock(mutex_);
  death_report_ = std::move(report);
}

void WorldServer::report_death(const DeathRecord& death) {
  std::function<void(const DeathRecord&)> report;
  {
    std::lock_guard lock(mutex_);
    // Recorded before the hook runs, so deaths() already includes this death when called from the
    // hook.
    deaths_.push_back(death);
    report = death_report_;
  }
  if (report) report(death);
}

std::vector<DeathRecord> WorldServer::deaths() const {
  std::lock_guard lock(mutex_);
  return deaths_;
}

}  // namespace qlm::tools

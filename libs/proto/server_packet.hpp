#pragma once
// The packets that a world server sends to the client. Each kind lists its fields in wire order;
// ids without a kind arrive as `Unknown`.

#include <optional>
#include <variant>

#include "proto/records.hpp"
#include "proto/wire.hpp"

namespace qlm::proto::server {

// Colours are 0xRRGGBB in an i32. Positions are f32 world coordinates in tiles.

struct Failure {
  QLM_PACKET_KIND(Failure, 0);
  int32_t code = 0;
  std::string message;
  template <class Io>
  void fields(Io& io) {
    io(code, message);
  }
};

struct Joined {
  QLM_PACKET_KIND(Joined, 1);
  int32_t object_id = 0;  // the player's object
  int32_t char_id = 0;
  template <class Io>
  void fields(Io& io) {
    io(object_id, char_id);
  }
};

struct ChatMessage {
  QLM_PACKET_KIND(ChatMessage, 6);
  std::string sender_name;
  int32_t object_id = 0;     // the speaking object
  int32_t stars = 0;         // the sender's rank stars
  uint8_t balloon_time = 0;  // seconds the speech balloon stays; 0 = none
  std::string recipient;     // empty: public; a name: whisper; "*Guild*" or "*Party*"
  std::string text;
  std::string extra_text;
  int32_t name_colour = 0;
  int32_t text_colour = 0;
  template <class Io>
  void fields(Io& io) {
    io(sender_name, object_id, stars, balloon_time, recipient, text, extra_text, name_colour, text_colour);
  }
};

struct ServerShoot {
  QLM_PACKET_KIND(ServerShoot, 7);
  int32_t bullet_id = 0;
  int32_t owner_id = 0;
  int32_t container_type = 0;  // the object type whose definition holds the projectile
  float start_x = 0, start_y = 0;
  float angle = 0;
  int32_t damage = 0;
  std::optional<uint8_t> projectile_index;
  template <class Io>
  void fields(Io& io) {
    io(bullet_id, owner_id, container_type, start_x, start_y, angle, damage);
    io.tail(projectile_index);
  }
};

struct ObjectDamage {
  QLM_PACKET_KIND(ObjectDamage, 8);
  int32_t target_id = 0;
  Bytes effects;  // 8-bit count
  int32_t damage = 0;
  bool kill = false;
  int32_t bullet_id = 0;
  int32_t shooter_id = 0;
  bool armor_piercing = false;
  template <class Io>
  void fields(Io& io) {
    io(target_id);
    io.short_bytes(effects);
    io(damage, kill, bullet_id, shooter_id, armor_piercing);
  }
};

struct NewObject {
  int32_t object_type = 0;
  ObjectStatus status;
  template <class Io>
  void fields(Io& io) {
    io(object_type, status);
  }
  bool operator==(const NewObject&) const = default;
};

struct Update {
  QLM_PACKET_KIND(Update, 9);
  std::vector<TileEntry> tiles;
  std::vector<NewObject> new_objects;
  std::vector<int32_t> removed;  // object ids
  template <class Io>
  void fields(Io& io) {
    io(tiles, new_objects, removed);
  }
};

struct ObjectNotice {
  QLM_PACKET_KIND(ObjectNotice, 11);
  int32_t object_id = 0;
  std::string text;
  int32_t colour = 0;
  int32_t extra = 0;
  template <class Io>
  void fields(Io& io) {
    io(object_id, text, colour, extra);
  }
};

struct Tick {
  QLM_PACKET_KIND(Tick, 12);
  int32_t tick_id = 0;
  int32_t tick_time = 0;
  std::vector<ObjectStatus> statuses;
  template <class Io>
  void fields(Io& io) {
    io(tick_id, tick_time, statuses);
  }
};

struct VisualEffect {
  QLM_PACKET_KIND(VisualEffect, 15);
  uint8_t effect_type = 0;
  int32_t target_id = 0;
  float x1 = 0, y1 = 0;  // first position
  float x2 = 0, y2 = 0;  // second position
  int32_t colour = 0;
  int32_t duration = 0;  // its unit depends on the effect type
  uint16_t extra = 0;
  template <class Io>
  void fields(Io& io) {
    io(effect_type, target_id, x1, y1, x2, y2, colour, duration, extra);
  }
};

struct Goto {
  QLM_PACKET_KIND(Goto, 17);
  int32_t object_id = 0;
  float x = 0, y = 0;
  template <class Io>
  void fields(Io& io) {
    io(object_id, x, y);
  }
};

struct ItemResult {
  QLM_PACKET_KIND(ItemResult, 19);
  int32_t result = 0;  // 0 success
  template <class Io>
  void fields(Io& io) {
    io(result);
  }
};

struct Reconnect {
  QLM_PACKET_KIND(Reconnect, 20);
  std::string name;  // the destination's name
  std::string host;
  int32_t port = 0;
  int32_t game_id = 0;
  int32_t key_time = 0;
  Bytes key;
  template <class Io>
  void fields(Io& io) {
    io(name, host, port, game_id, key_time, key);
  }
};

struct Ping {
  QLM_PACKET_KIND(Ping, 21);
  int32_t serial = 0;
  int32_t time = 0;
  template <class Io>
  void fields(Io& io) {
    io(serial, time);
  }
};

struct MapInfo {
  QLM_PACKET_KIND(MapInfo, 23);
  uint16_t width = 0;
  uint16_t height = 0;
  std::string name;
  std::string display_name;
  int32_t seed = 0;  // start state of the world's random generator
  uint8_t first_flag = 0;
  uint8_t second_flag = 0;
  bool first_switch = false;
  bool second_switch = false;
  std::string music;
  bool no_shooting = false;
  bool no_ability = false;
  template <class Io>
  void fields(Io& io) {
    io(width, height, name, display_name, seed, first_flag, second_flag, first_switch, second_switch, music,
       no_shooting, no_ability);
  }
};

// An image of width × height RGBA pixels; a width or height below 1 counts as 0.
struct Picture {
  QLM_PACKET_KIND(Picture, 25);
  int32_t width = 0;
  int32_t height = 0;
  Bytes pixels;
  template <class Io>
  void fields(Io& io) {
    io.image(width, height, pixels);
  }
};

struct PlayerDeath {
  QLM_PACKET_KIND(PlayerDeath, 29);
  int32_t account_id = 0;
  int32_t char_id = 0;
  std::string killed_by;
  template <class Io>
  void fields(Io& io) {
    io(account_id, char_id, killed_by);
  }
};

struct Notice {
  QLM_PACKET_KIND(Notice, 31);
  int32_t error_flag = 0;  // non-zero: an error notice
  std::string text;
  template <class Io>
  void fields(Io& io) {
    io(error_flag, text);
  }
};

struct Aoe {
  QLM_PACKET_KIND(Aoe, 32);
  float x = 0, y = 0;
  float radius = 0;
  uint16_t damage = 0;
  uint8_t effect = 0;
  float duration = 0;
  uint16_t origin_type = 0;
  int32_t colour = 0;
  template <class Io>
  void fields(Io& io) {
    io(x, y, radius, damage, effect, duration, origin_type, colour);
  }
};

struct AccountList {
  QLM_PACKET_KIND(AccountList, 42);
  int32_t list_id = 0;
  std::vector<std::string> account_ids;
  template <class Io>
  void fields(Io& io) {
    io(list_id, account_ids);
  }
};

struct QuestTarget {
  QLM_PACKET_KIND(QuestTarget, 43);
  int32_t object_id = 0;
  template <class Io>
  void fields(Io& io) {
    io(object_id);
  }
};

struct ChooseNameResult {
  QLM_PACKET_KIND(ChooseNameResult, 45);
  bool success = false;
  std::string error_text;
  template <class Io>
  void fields(Io& io) {
    io(success, error_text);
  }
};

struct CreateGuildResult {
  QLM_PACKET_KIND(CreateGuildResult, 47);
  bool success = false;
  std::string error_text;
  template <class Io>
  void fields(Io& io) {
    io(success, error_text);
  }
};

// The shot starts at the owner's position.
struct OtherShoot {
  QLM_PACKET_KIND(OtherShoot, 50);
  int32_t bullet_id = 0;
  int32_t owner_id = 0;
  int32_t container_type = 0;
  float angle = 0;
  template <class Io>
  void fields(Io& io) {
    io(bullet_id, owner_id, container_type, angle);
  }
};

// The optional tail of EnemyShoot: how many shots fan out and the angle between them.
struct ShotSpread {
  uint8_t count = 0;
  float angle_step = 0;
  template <class Io>
  void fields(Io& io) {
    io(count, angle_step);
  }
  bool operator==(const ShotSpread&) const = default;
};

struct EnemyShoot {
  QLM_PACKET_KIND(EnemyShoot, 51);
  int32_t bullet_id = 0;
  int32_t owner_id = 0;
  uint8_t projectile_index = 0;
  float start_x = 0, start_y = 0;
  float angle = 0;
  int32_t damage = 0;
  std::optional<ShotSpread> spread;
  template <class Io>
  void fields(Io& io) {
    io(bullet_id, owner_id, projectile_index, start_x, start_y, angle, damage);
    io.tail(spread);
  }
};

struct TradeRequested {
  QLM_PACKET_KIND(TradeRequested, 53);
  std::string player_name;  // who asks to trade
  template <class Io>
  void fields(Io& io) {
    io(player_name);
  }
};

struct TradeStart {
  QLM_PACKET_KIND(TradeStart, 54);
  std::vector<TradeItem> my_items;
  std::string partner_name;
  std::vector<TradeItem> partner_items;
  template <class Io>
  void fields(Io& io) {
    io(my_items, partner_name, partner_items);
  }
};

struct TradeChanged {
  QLM_PACKET_KIND(TradeChanged, 56);
  std::vector<bool> partner_offer;  // one entry per partner slot
  template <class Io>
  void fields(Io& io) {
    io(partner_offer);
  }
};

struct TradeDone {
  QLM_PACKET_KIND(TradeDone, 59);
  int32_t code = 0;
  std::string text;
  template <class Io>
  void fields(Io& io) {
    io(code, text);
  }
};

struct TradeAccepted {
  QLM_PACKET_KIND(TradeAccepted, 60);
  std::vector<bool> my_offer;
  std::vector<bool> partner_offer;
  template <class Io>
  void fields(Io& io) {
    io(my_offer, partner_offer);
  }
};

struct TextValue {
  QLM_PACKET_KIND(TextValue, 61);
  std::string text;
  int32_t value = 0;
  template <class Io>
  void fields(Io& io) {
    io(text, value);
  }
};

struct LongText {
  QLM_PACKET_KIND(LongText, 64);
  std::string name;
  std::string text;  // signed 32-bit length
  template <class Io>
  void fields(Io& io) {
    io(name);
    io.long_text(text);
  }
};

struct GuildInvited {
  QLM_PACKET_KIND(GuildInvited, 65);
  std::string inviter_name;
  std::string guild_name;
  template <class Io>
  void fields(Io& io) {
    io(inviter_name, guild_name);
  }
};

struct ObjectSound {
  QLM_PACKET_KIND(ObjectSound, 68);
  int32_t object_id = 0;
  uint8_t sound_index = 0;
  template <class Io>
  void fields(Io& io) {
    io(object_id, sound_index);
  }
};

struct ColorAdded {
  QLM_PACKET_KIND(ColorAdded, 69);
  int32_t value = 0;
  std::string colour_word;  // "red", "green", "yellow" or "purple" are known
  template <class Io>
  void fields(Io& io) {
    io(value, colour_word);
  }
};

// Both fields go back in JoinParty.
struct PartyInvited {
  QLM_PACKET_KIND(PartyInvited, 72);
  std::string inviter_name;
  int32_t value = 0;
  template <class Io>
  void fields(Io& io) {
    io(inviter_name, value);
  }
};

struct MusicChange {
  QLM_PACKET_KIND(MusicChange, 75);
  std::string track;
  template <class Io>
  void fields(Io& io) {
    io(track);
  }
};

struct MarketSearchResult {
  QLM_PACKET_KIND(MarketSearchResult, 77);
  std::vector<MarketOffer> offers;
  std::string text;
  template <class Io>
  void fields(Io& io) {
    io(offers, text);
  }
};

struct MarketBuyResult {
  QLM_PACKET_KIND(MarketBuyResult, 79);
  int32_t code = 0;  // -1 success
  std::string text;
  int32_t value = 0;  // the bought offer's id
  template <class Io>
  void fields(Io& io) {
    io(code, text, value);
  }
};

struct MarketAddResult {
  QLM_PACKET_KIND(MarketAddResult, 81);
  int32_t code = 0;
  std::string text;
  template <class Io>
  void fields(Io& io) {
    io(code, text);
  }
};

struct MarketRemoveResult {
  QLM_PACKET_KIND(MarketRemoveResult, 83);
  int32_t code = 0;
  std::string text;
  template <class Io>
  void fields(Io& io) {
    io(code, text);
  }
};

struct MarketMyOffersResult {
  QLM_PACKET_KIND(MarketMyOffersResult, 85);
  std::vector<MarketOffer> offers;
  template <class Io>
  void fields(Io& io) {
    io(offers);
  }
};

struct WaveTimer {
  QLM_PACKET_KIND(WaveTimer, 87);
  int32_t time = 0;  // milliseconds
  int32_t wave = 0;
  int32_t mode = 0;  // 1 = keep counting
  template <class Io>
  void fields(Io& io) {
    io(time, wave, mode);
  }
};

struct QuestDamageEntry {
  std::string name;
  int32_t damage = 0;
  template <class Io>
  void fields(Io& io) {
    io(name, damage);
  }
  bool operator==(const QuestDamageEntry&) const = default;
};

struct QuestDamage {
  QLM_PACKET_KIND(QuestDamage, 90);
  int32_t first_value = 0;
  std::vector<QuestDamageEntry> entries;  // 8-bit count
  int32_t last_value = 0;
  template <class Io>
  void fields(Io& io) {
    io(first_value);
    io.short_list(entries);
    io(last_value);
  }
};

// A packet id without a kind, kept with a copy of its payload.
struct Unknown {
  uint8_t id = 0;
  Bytes payload;
  template <class Io>
  void fields(Io& io) {
    io.rest(payload);
  }
  bool operator==(const Unknown&) const = default;
};

}  // namespace qlm::proto::server

namespace qlm::proto {

// The 43 known kinds in wire-id order, then Unknown.
using ServerPacket =
    std::variant<server::Failure, server::Joined, server::ChatMessage, server::ServerShoot,
                 server::ObjectDamage, server::Update, server::ObjectNotice, server::Tick,
                 server::VisualEffect, server::Goto, server::ItemResult, server::Reconnect, server::Ping,
                 server::MapInfo, server::Picture, server::PlayerDeath, server::Notice, server::Aoe,
                 server::AccountList, server::QuestTarget, server::ChooseNameResult,
                 server::CreateGuildResult, server::OtherShoot, server::EnemyShoot, server::TradeRequested,
                 server::TradeStart, server::TradeChanged, server::TradeDone, server::TradeAccepted,
                 server::TextValue, server::LongText, server::GuildInvited, server::ObjectSound,
                 server::ColorAdded, server::PartyInvited, server::MusicChange, server::MarketSearchResult,
                 server::MarketBuyResult, server::MarketAddResult, server::MarketRemoveResult,
                 server::MarketMyOffersResult, server::WaveTimer, server::QuestDamage, server::Unknown>;

// Reads one frame's payload by its packet id. An id without a kind gives `Unknown`; a payload
// that ends inside a field, or a negative count, gives the WireError and no packet. Bytes after
// the last field are ignored.
WireResult<ServerPacket> decode_server_packet(uint8_t id, ByteView payload);

// The world server's side: the bytes of one frame holding the packet.
Bytes encode_server_packet(const ServerPacket& packet);

// The memory a decoded packet holds, its own allocation included.
size_t decoded_size(const ServerPacket& packet);

uint8_t packet_id(const ServerPacket& packet);
std::string_view packet_name(const ServerPacket& packet);  // "Unknown" for Unknown

}  // namespace qlm::proto

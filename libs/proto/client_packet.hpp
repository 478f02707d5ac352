#pragma once
// The packets that the client sends to a world server. Each kind lists its fields in wire order.

#include <variant>

#include "base/result.hpp"
#include "proto/records.hpp"
#include "proto/wire.hpp"

namespace qlm::proto::client {

// Positions are f32 world coordinates in tiles; times the client's clock in milliseconds.

struct Create {
  QLM_PACKET_KIND(Create, 2);
  uint16_t class_type = 0;
  uint16_t skin_type = 0;
  template <class Io>
  void fields(Io& io) {
    io(class_type, skin_type);
  }
};

struct PlayerShoot {
  QLM_PACKET_KIND(PlayerShoot, 3);
  int32_t time = 0;
  int32_t bullet_id = 0;
  int32_t container_type = 0;  // the object type whose definition holds the projectile
  float start_x = 0, start_y = 0;
  float angle = 0;
  template <class Io>
  void fields(Io& io) {
    io(time, bullet_id, container_type, start_x, start_y, angle);
  }
};

struct Move {
  QLM_PACKET_KIND(Move, 4);
  int32_t tick_id = 0;
  int32_t time = 0;
  float x = -1, y = -1;  // -1, -1 while the client knows no position
  std::vector<MoveRecord> records;
  template <class Io>
  void fields(Io& io) {
    io(tick_id, time, x, y, records);
  }
};

struct PlayerText {
  QLM_PACKET_KIND(PlayerText, 5);
  std::string text;
  template <class Io>
  void fields(Io& io) {
    io(text);
  }
};

struct UpdateAck {
  QLM_PACKET_KIND(UpdateAck, 10);
  template <class Io>
  void fields(Io&) {}
};

struct InvSwap {
  QLM_PACKET_KIND(InvSwap, 13);
  int32_t time = 0;
  float x = 0, y = 0;  // the player's position
  SlotRef from;
  SlotRef to;
  template <class Io>
  void fields(Io& io) {
    io(time, x, y, from, to);
  }
};

struct UseItem {
  QLM_PACKET_KIND(UseItem, 14);
  int32_t time = 0;
  SlotRef slot;
  float x = 0, y = 0;  // where the item is used
  uint8_t use_type = 0;
  template <class Io>
  void fields(Io& io) {
    io(time, slot, x, y, use_type);
  }
};

// The greeting. The guid and password travel encrypted; they must never reach a log.
struct Hello {
  QLM_PACKET_KIND(Hello, 16);
  std::string build_version;
  int32_t game_id = 0;
  std::string guid;
  std::string password;
  int32_t key_time = -1;
  Bytes key;
  Bytes extra_data;  // written with a 32-bit length
  template <class Io>
  void fields(Io& io) {
    io(build_version, game_id, guid, password, key_time, key);
    io.bytes_u32(extra_data);
  }
};

struct InvDrop {
  QLM_PACKET_KIND(InvDrop, 18);
  SlotRef slot;
  template <class Io>
  void fields(Io& io) {
    io(slot);
  }
};

struct Pong {
  QLM_PACKET_KIND(Pong, 22);
  int32_t serial = 0;  // echoed from the ping
  int32_t time = 0;
  template <class Io>
  void fields(Io& io) {
    io(serial, time);
  }
};

struct Load {
  QLM_PACKET_KIND(Load, 24);
  int32_t char_id = 0;
  template <class Io>
  void fields(Io& io) {
    io(char_id);
  }
};

struct Teleport {
  QLM_PACKET_KIND(Teleport, 27);
  int32_t object_id = 0;  // the player to teleport to
  template <class Io>
  void fields(Io& io) {
    io(object_id);
  }
};

struct UsePortal {
  QLM_PACKET_KIND(UsePortal, 28);
  int32_t object_id = 0;
  template <class Io>
  void fields(Io& io) {
    io(object_id);
  }
};

struct Buy {
  QLM_PACKET_KIND(Buy, 30);
  int32_t object_id = 0;  // the selling object
  template <class Io>
  void fields(Io& io) {
    io(object_id);
  }
};

struct GroundDamage {
  QLM_PACKET_KIND(GroundDamage, 33);
  int32_t time = 0;
  float x = 0, y = 0;
  template <class Io>
  void fields(Io& io) {
    io(time, x, y);
  }
};

struct PlayerHit {
  QLM_PACKET_KIND(PlayerHit, 34);
  int32_t bullet_id = 0;
  int32_t owner_id = 0;
  template <class Io>
  void fields(Io& io) {
    io(bullet_id, owner_id);
  }
};

struct EnemyHit {
  QLM_PACKET_KIND(EnemyHit, 35);
  int32_t time = 0;
  int32_t bullet_id = 0;
  int32_t target_id = 0;
  bool kill = false;
  template <class Io>
  void fields(Io& io) {
    io(time, bullet_id, target_id, kill);
  }
};

struct AoeAck {
  QLM_PACKET_KIND(AoeAck, 36);
  int32_t time = 0;
  float x = 0, y = 0;
  template <class Io>
  void fields(Io& io) {
    io(time, x, y);
  }
};

struct ShootAck {
  QLM_PACKET_KIND(ShootAck, 37);
  int32_t time = 0;
  template <class Io>
  void fields(Io& io) {
    io(time);
  }
};

struct OtherHit {
  QLM_PACKET_KIND(OtherHit, 38);
  int32_t time = 0;
  int32_t bullet_id = 0;
  int32_t owner_id = 0;
  int32_t target_id = 0;
  template <class Io>
  void fields(Io& io) {
    io(time, bullet_id, owner_id, target_id);
  }
};

struct SquareHit {
  QLM_PACKET_KIND(SquareHit, 39);
  int32_t time = 0;
  int32_t bullet_id = 0;
  int32_t owner_id = 0;
  template <class Io>
  void fields(Io& io) {
    io(time, bullet_id, owner_id);
  }
};

struct GotoAck {
  QLM_PACKET_KIND(GotoAck, 40);
  int32_t time = 0;
  template <class Io>
  void fields(Io& io) {
    io(time);
  }
};

struct EditAccountList {
  QLM_PACKET_KIND(EditAccountList, 41);
  int32_t list_id = 0;  // 0 locked, 1 ignored
  bool add = false;     // false removes
  int32_t object_id = 0;
  template <class Io>
  void fields(Io& io) {
    io(list_id, add, object_id);
  }
};

struct ChooseName {
  QLM_PACKET_KIND(ChooseName, 44);
  std::string name;
  template <class Io>
  void fields(Io& io) {
    io(name);
  }
};

struct CreateGuild {
  QLM_PACKET_KIND(CreateGuild, 46);
  std::string guild_name;
  template <class Io>
  void fields(Io& io) {
    io(guild_name);
  }
};

struct GuildRemove {
  QLM_PACKET_KIND(GuildRemove, 48);
  std::string player_name;
  template <class Io>
  void fields(Io& io) {
    io(player_name);
  }
};

struct GuildInvite {
  QLM_PACKET_KIND(GuildInvite, 49);
  std::string player_name;
  template <class Io>
  void fields(Io& io) {
    io(player_name);
  }
};

struct RequestTrade {
  QLM_PACKET_KIND(RequestTrade, 52);
  std::string player_name;
  template <class Io>
  void fields(Io& io) {
    io(player_name);
  }
};

struct ChangeTrade {
  QLM_PACKET_KIND(ChangeTrade, 55);
  std::vector<bool> my_offer;  // one entry per slot of my side, true = offered
  template <class Io>
  void fields(Io& io) {
    io(my_offer);
  }
};

struct AcceptTrade {
  QLM_PACKET_KIND(AcceptTrade, 57);
  std::vector<bool> my_offer;
  std::vector<bool> partner_offer;
  template <class Io>
  void fields(Io& io) {
    io(my_offer, partner_offer);
  }
};

struct CancelTrade {
  QLM_PACKET_KIND(CancelTrade, 58);
  template <class Io>
  void fields(Io&) {}
};

struct Escape {
  QLM_PACKET_KIND(Escape, 63);
  template <class Io>
  void fields(Io&) {}
};

struct JoinGuild {
  QLM_PACKET_KIND(JoinGuild, 66);
  std::string guild_name;
  template <class Io>
  void fields(Io& io) {
    io(guild_name);
  }
};

struct ChangeGuildRank {
  QLM_PACKET_KIND(ChangeGuildRank, 67);
  std::string player_name;
  int32_t rank = 0;
  template <class Io>
  void fields(Io& io) {
    io(player_name, rank);
  }
};

struct Reskin {
  QLM_PACKET_KIND(Reskin, 70);
  int32_t skin_type = 0;
  template <class Io>
  void fields(Io& io) {
    io(skin_type);
  }
};

struct PartyInvite {
  QLM_PACKET_KIND(PartyInvite, 71);
  std::string player_name;
  template <class Io>
  void fields(Io& io) {
    io(player_name);
  }
};

// Both fields are echoed from the server's party invitation.
struct JoinParty {
  QLM_PACKET_KIND(JoinParty, 73);
  std::string inviter_name;
  int32_t value = 0;
  template <class Io>
  void fields(Io& io) {
    io(inviter_name, value);
  }
};

// The potion-storage panel's action: the potion row and the storage mode.
struct UseStorage {
  QLM_PACKET_KIND(UseStorage, 74);
  uint8_t row = 0;
  uint8_t mode = 0;
  template <class Io>
  void fields(Io& io) {
    io(row, mode);
  }
};

struct MarketSearch {
  QLM_PACKET_KIND(MarketSearch, 76);
  int32_t item_type = 0;
  template <class Io>
  void fields(Io& io) {
    io(item_type);
  }
};

struct MarketBuy {
  QLM_PACKET_KIND(MarketBuy, 78);
  int32_t offer_id = 0;
  template <class Io>
  void fields(Io& io) {
    io(offer_id);
  }
};

struct MarketAdd {
  QLM_PACKET_KIND(MarketAdd, 80);
  Bytes slots;         // inventory slot ids, at most 255 (8-bit count)
  int32_t price = 0;   // fame for each item
  int32_t value = 1;   // the market window always sends 1
  int32_t hours = 24;  // listing time; the window always sends 24
  template <class Io>
  void fields(Io& io) {
    io.short_bytes(slots);
    io(price, value, hours);
  }
};

struct MarketRemove {
  QLM_PACKET_KIND(MarketRemove, 82);
  int32_t offer_id = 0;
  template <class Io>
  void fields(Io& io) {
    io(offer_id);
  }
};

struct MarketMyOffers {
  QLM_PACKET_KIND(MarketMyOffers, 84);
  template <class Io>
  void fields(Io&) {}
};

struct BreakdownSlot {
  QLM_PACKET_KIND(BreakdownSlot, 86);
  int32_t time = 0;
  uint8_t slot_id = 0;
  int32_t object_id = 0;  // the holder of the slot
  template <class Io>
  void fields(Io& io) {
    io(time, slot_id, object_id);
  }
};

struct ViewRadius {
  QLM_PACKET_KIND(ViewRadius, 88);
  int32_t radius = 0;  // whole tiles, 15 to 40
  template <class Io>
  void fields(Io& io) {
    io(radius);
  }
};

struct QuestDamageSubscribe {
  QLM_PACKET_KIND(QuestDamageSubscribe, 89);
  template <class Io>
  void fields(Io&) {}
};

}  // namespace qlm::proto::client

namespace qlm::proto {

// The kinds in the order of the kind table (which is also the order of the tags).
using ClientPacket = std::variant<
    client::Create, client::PlayerShoot, client::Move, client::PlayerText, client::UpdateAck, client::InvSwap,
    client::UseItem, client::Hello, client::InvDrop, client::Pong, client::Load, client::Teleport,
    client::UsePortal, client::Buy, client::GroundDamage, client::PlayerHit, client::EnemyHit, client::AoeAck,
    client::ShootAck, client::OtherHit, client::SquareHit, client::GotoAck, client::EditAccountList,
    client::ChooseName, client::CreateGuild, client::GuildRemove, client::GuildInvite, client::RequestTrade,
    client::ChangeTrade, client::AcceptTrade, client::CancelTrade, client::Escape, client::JoinGuild,
    client::ChangeGuildRank, client::Reskin, client::PartyInvite, client::JoinParty, client::UseStorage,
    client::MarketSearch, client::MarketBuy, client::MarketAdd, client::MarketRemove, client::MarketMyOffers,
    client::BreakdownSlot, client::ViewRadius, client::QuestDamageSubscribe>;

// The bytes of exactly one frame holding the packet. Cannot fail.
Bytes encode_client_packet(const ClientPacket& packet);

// Appends the packet's payload fields to `out`.
void write_payload(const ClientPacket& packet, Bytes& out);

uint8_t packet_id(const ClientPacket& packet);
std::string_view packet_name(const ClientPacket& packet);

// The server's side: reads a client frame's payload. Fails with "unknown client packet id {}"
// for an id the client never sends, or with the WireError text of a short payload.
base::Result<ClientPacket> decode_client_packet(uint8_t id, ByteView payload);

}  // namespace qlm::proto

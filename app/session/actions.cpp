// The player's actions: each checks what the session allows, then sends its packet.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/numbers.hpp"
#include "base/unicode.hpp"
#include "session/game.hpp"
#include "session/quick_potions.hpp"

namespace qlm::app {
namespace {

namespace client = proto::client;

int64_t count_true(const std::vector<bool>& offer) { return std::count(offer.begin(), offer.end(), true); }

// Slots 0 to 3 never count as room, and an item type of 0 or below marks an empty slot. A list of
// four or fewer items therefore has no room.
int64_t free_slots(const std::vector<proto::TradeItem>& items) {
  int64_t room = 0;
  for (size_t i = 4; i < items.size(); ++i) room += items[i].item_type <= 0 ? 1 : 0;
  return room;
}

client::PlayerShoot shot_packet(int32_t now, const world::LiveProjectile& shot) {
  return client::PlayerShoot{now,  shot.bullet_id, shot.owner_type, float(shot.start_x), float(shot.start_y),
                             float(shot.angle)};
}

}  // namespace

// Looks at every child, because an item can carry several "Activate" elements and the shooting one
// need not come first.
bool activates_shoot(const std::vector<data::Element>& children) {
  return std::any_of(children.begin(), children.end(),
                     [](const data::Element& child) { return child.name == "Activate" && child.text == "Shoot"; });
}

// Counts the packet by name before sending it. Actions that call connection.send directly
// (use_portal, say and escape) do not show up in sent_counts.
void Game::send(const proto::ClientPacket& packet) {
  const std::string_view name = proto::packet_name(packet);
  auto found = sent_counts.find(name);
  if (found == sent_counts.end()) found = sent_counts.emplace(std::string(name), 0).first;
  ++found->second;
  connection.send(packet);
}

void Game::use_portal(int32_t object_id) { connection.send(client::UsePortal{object_id}); }

void Game::drink_quick_potion(int32_t now, int index) {
  if (index < 0 || index > 1 || !world) return;
  const world::WorldObject* player = world->player();
  if (!player) return;
  const QuickPotion& potion = kQuickPotions[static_cast<size_t>(index)];
  // A missing count reads as 0 and refuses. The count is not lowered here after a drink.
  if (player->stat_int(potion.count_stat).value_or(0) < 1) return;
  play("use_potion");
  send(client::UseItem{now, {int32_t(player->id), potion.slot_id, potion.item_type}, float(player->x),
                       float(player->y), 1});
}

// The order of the checks decides what the player hears: no world, an unknown item or a running
// cooldown refuse silently, and only then do a pause, an unusable item or too little magic play a
// sound. A refused use leaves ability_ready as it was.
void Game::use_ability(int32_t now, double aim_x, double aim_y, double aim_angle, const data::Definitions& defs) {
  if ((session.map_info && session.map_info->no_ability) || !world) return;
  const world::WorldObject* player = world->player();
  if (!player) return;
  const int32_t item = player->stat_int(world::stat::kAbility).value_or(-1);
  const int32_t magic = player->stat_int(world::stat::kMagicPoints).value_or(0);
  // A missing ability stat gives -1, which the cast turns into 65535; the lookup then decides
  // whether anything happens.
  const data::ObjectDef* def = defs.object(uint16_t(item));
  if (!def) return;
  if (now < ability_ready) return;
  if (world::has_condition(player->conditions(), world::ConditionEffect::Paused) || !def->element.has_child("Usable")) {
    play("error");
    return;
  }
  if (magic < def->element.child_int("MpCost", 0)) {
    play("no_mana");
    return;
  }
  const double cooldown = def->element.child_f64("Cooldown", 0.5);
  // Worked out in double so that a huge cooldown cannot overflow an int32_t. With now 100 and the
  // default 0.5 the ability is ready again at 600; a NaN cooldown counts as no wait.
  const double ready = double(now) + cooldown * 1000;
  ability_ready = std::isnan(ready) ? now : base::sat_i32(ready);
  const bool shoots = activates_shoot(def->element.children);
  const int32_t player_id = int32_t(player->id);
  send(client::UseItem{now, {player_id, 1, item}, float(aim_x), float(aim_y), 1});
  if (!shoots) return;
  const int32_t move_time = session.shared->last_move_time().value_or(now);
  for (const world::LiveProjectile& shot : world->ability_shots(now, uint16_t(item), aim_angle, move_time, defs)) {
    send(shot_packet(now, shot));
  }
}

void Game::shoot(int32_t now, double angle, const data::Definitions& defs) {
  if ((session.map_info && session.map_info->no_shooting) || !world) return;
  const int32_t move_time = session.shared->last_move_time().value_or(now);
  const std::vector<world::LiveProjectile> shots = world->weapon_shots(now, angle, move_time, defs);
  // No shots means neither sound nor packet.
  if (shots.empty()) return;
  // The first shot's owner picks the sound, so a volley plays it once however many packets follow.
  if (const data::ObjectDef* weapon = defs.object(shots.front().owner_type)) {
    if (const data::Element* sound = weapon->element.child("OldSound")) play(sound->text, 0.75f, 1);
  }
  for (const world::LiveProjectile& shot : shots) send(shot_packet(now, shot));
}

void Game::invite_to_guild(std::string_view name) { send(client::GuildInvite{std::string(name)}); }
void Game::invite_to_party(std::string_view name) { send(client::PartyInvite{std::string(name)}); }
void Game::request_trade(std::string_view name) { send(client::RequestTrade{std::string(name)}); }

void Game::answer_invite(bool accept) {
  const std::optional<PendingInvite> answered = std::move(invite);
  // Moving from an optional leaves it engaged, so the reset is what clears the invitation and
  // keeps a second answer from sending again. Declining sends nothing.
  invite.reset();
  if (!accept || !answered) return;
  if (const auto* trade_invite = std::get_if<invite::Trade>(&*answered)) {
    send(client::RequestTrade{trade_invite->partner});
  } else if (const auto* party = std::get_if<invite::Party>(&*answered)) {
    send(client::JoinParty{party->inviter, party->value});
  } else if (const auto* guild = std::get_if<invite::Guild>(&*answered)) {
    send(client::JoinGuild{guild->guild});
  }
}

TradeRoom trade_room(const TradeSession& trade) {
  TradeRoom room;
  room.mine_offered = count_true(trade.my_offer);
  room.theirs_offered = count_true(trade.partner_offer);
  room.my_free = free_slots(trade.my_items);
  room.their_free = free_slots(trade.partner_items);
  // A side is full when what comes in exceeds its free slots plus the slots its own offer vacates.
  // With 3 coming, 1 free and 1 offered, 3 - 1 - 1 = 1 is left over; with 2 free it is 0 and fits.
  room.my_side_full = room.theirs_offered - room.my_free - room.mine_offered > 0;
  room.their_side_full = room.mine_offered - room.their_free - room.theirs_offered > 0;
  return room;
}

// Milliseconds until the offers have been quiet long enough; zero or less means the wait is over.
// The wrapping subtraction survives a clock overflow. If now lies far before last_change the sum
// can exceed an int32_t, hence the 64-bit arithmetic and the cap.
int32_t trade_wait_ms(const TradeSession& trade, int32_t now) {
  const int64_t wait = int64_t{kTradeSettleMs} - base::wrap_sub(now, trade.last_change);
  return static_cast<int32_t>(std::min<int64_t>(wait, INT32_MAX));
}

bool trade_ready(const TradeSession& trade, int32_t now) {
  const TradeRoom room = trade_room(trade);
  return !room.my_side_full && !room.their_side_full && trade_wait_ms(trade, now) <= 0;
}

void Game::toggle_trade_slot(size_t index, int32_t now) {
  // The item and offer lists are separate vectors, so the index is checked against both.
  if (!trade || index >= trade->my_items.size() || index >= trade->my_offer.size()) return;
  const proto::TradeItem& item = trade->my_items[index];
  if (!item.tradeable || item.item_type <= 0) return;
  trade->my_offer[index] = !trade->my_offer[index];
  // Any change of offer voids both acceptances and restarts the quiet time, so nobody stays bound
  // to an offer they did not see.
  trade->partner_accepted = false;
  trade->i_accepted = false;
  trade->last_change = now;
  send(client::ChangeTrade{trade->my_offer});
}

void Game::send_accept_trade(int32_t now) {
  if (!trade || !trade_ready(*trade, now)) return;
  trade->i_accepted = true;
  // Carries both offers as they stand here, not just our own.
  send(client::AcceptTrade{trade->my_offer, trade->partner_offer});
}

void Game::cancel_trade() {
  // Remembered before the reset so that a repeated cancel sends nothing.
  const bool was_open = trade.has_value();
  trade.reset();
  if (was_open) send(client::CancelTrade{});
}

void Game::say(std::string_view text) {
  const std::string_view line = base::trim_white_space(text);
  if (line.empty()) return;
  connection.send(client::PlayerText{std::string(line)});
}

void Game::escape() {
  // Tests the map's name, not its display name, and refuses until map info has arrived.
  if (!session.map_info || session.map_info->name == "Nexus") return;
  connection.send(client::Escape{});
}

// The next allowed time is set as soon as the packet goes out, without waiting for a reply. Adding
// 999 rounds the remaining seconds up: 9000 ms shows 9 and 999 ms shows 1. The sum is 64-bit
// because wait may be close to INT32_MAX.
void Game::teleport(int32_t object_id, int32_t now) {
  const int32_t wait = base::wrap_sub(teleport_ready, now);
  if (wait <= 0) {
    teleport_ready = base::wrap_add(now, 10000);
    send(client::Teleport{object_id});
    return;
  }
  add_chat_line("*Error*", "", fmt::format("You can't teleport for {} more seconds.", (int64_t(wait) + 999) / 1000), 0,
                0, -1, now);
}

void Game::swap_items(int32_t now, const proto::SlotRef& from, const proto::SlotRef& to) {
  if (!world) return;
  const world::WorldObject* player = world->player();
  if (!player) return;
  send(client::InvSwap{now, float(player->x), float(player->y), from, to});
  // Shows the result at once, without waiting for an answer. The types come from the two
  // arguments, not from the stats, so the caller must pass what the slots really hold.
  set_inventory_slot(from.object_id, from.slot_id, to.item_type);
  set_inventory_slot(to.object_id, to.slot_id, from.item_type);
  play("inventory_move_item");
}

void Game::use_item(int32_t now, int32_t holder, uint8_t slot_id, int32_t item_type, const data::Definitions& defs) {
  const data::ObjectDef* def = defs.object(uint16_t(item_type));
  if (!def) return;
  const bool consumable = def->element.has_child("Consumable");
  if (!consumable && !def->element.has_child("InvUse")) {
    play("error");
    return;
  }
  play("use_potion");
  send(client::UseItem{now, {holder, slot_id, item_type}, 0, 0, 0});
  // -1 empties the slot locally; an item that only has "InvUse" stays where it is.
  if (consumable) set_inventory_slot(holder, slot_id, -1);
}

void Game::edit_account_list(int32_t list_id, bool add, int32_t object_id) {
  send(client::EditAccountList{list_id, add, object_id});
  const std::optional<std::string> account = account_id_of(object_id);
  // The packet has already gone out; only the local set is skipped when the object is not in the
  // world or carries no account id. List 0 is the locked set and every other id the ignored one.
  if (!account) return;
  std::set<std::string>& accounts = list_id == 0 ? locked_accounts : ignored_accounts;
  if (add) accounts.insert(*account);
  else accounts.erase(*account);
}

void Game::set_inventory_slot(int32_t object_id, uint8_t slot_id, int32_t item_type) {
  if (!world) return;
  world::WorldObject* object = world->find(uint32_t(object_id));
  if (!object) return;
  // Stats for slots come in two runs: slots 0 to 11 map to 8 to 19, and slot 12 jumps to 67. Slot
  // 200 lands on 255, the last one that fits.
  const int stat = slot_id < 12 ? 8 + slot_id : 55 + slot_id;
  if (stat > 255) return;  // slot ids from 201 up have no stat: one byte names a stat
  object->stats[uint8_t(stat)] = item_type;
  // The stat was written directly, so the world has to be told, or whatever is kept about the
  // object would go stale.
  world->stats_changed(*object);
}

std::optional<std::string> Game::account_id_of(int32_t object_id) const {
  if (!world) return std::nullopt;
  const world::WorldObject* object = world->find(uint32_t(object_id));
  if (!object) return std::nullopt;
  const auto found = object->stats.find(38);
  if (found == object->stats.end()) return std::nullopt;
  if (const auto* text = std::get_if<std::string>(&found->second)) return *text;
  // The account sets hold strings, so a numeric id becomes its decimal text.
  return std::to_string(std::get<int32_t>(found->second));
}

}  // namespace qlm::app

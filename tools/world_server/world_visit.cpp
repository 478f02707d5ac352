/*
 * Turns one connection's packets into changes to its Visit and replies queued in that visit's
 * outbox. begin_visit sets up the map, the player and the trader; a Load or Create then joins the
 * player, and until that has happened movement, combat, chat and purchases are dropped.
 * handle_packet offers a packet to the trade, inventory, market, NPC and storage answers before
 * trying its own branches, while step_visit moves time forward between packets. Enemy shots and
 * lava both end in hurt_player, which fills the death record. refusals works afterwards, on
 * answers already made, and leaves the visit alone.
 */
#include "world_server/world_visit.hpp"

#include <cmath>
#include <string_view>

#include "world/combat.hpp"
#include "world_server/world_maps.hpp"

namespace qlm::tools {

using namespace layout;
namespace client = proto::client;
namespace server = proto::server;

namespace {

// Lava burns this much each time the client reports standing in it.
constexpr int32_t kLavaDamage = 30;

// An empty recipient marks a public line, which gets a balloon time of 4; a whisper gets 0. The
// check has to come before the recipient is moved into the line.
server::ChatMessage chat_line(std::string name, int32_t object_id, std::string recipient, std::string text) {
  server::ChatMessage line;
  line.sender_name = std::move(name);
  line.object_id = object_id;
  line.stars = object_id == kRowanId ? 3 : 0;
  line.balloon_time = recipient.empty() ? 4 : 0;
  line.recipient = std::move(recipient);
  line.text = std::move(text);
  return line;
}

// A second Load or Create changes nothing, so a player already walking about isn't put back at the
// arrival spot. The position is set before first_update is given the player.
void join(Visit& visit, int32_t char_id) {
  if (visit.joined) return;
  visit.joined = true;
  visit.char_id = char_id;
  const Spot at = arrival(visit.map);
  visit.player.x = at.x;
  visit.player.y = at.y;
  visit.send(first_update(visit.map, visit.player));
  visit.send(server::Joined{kPlayerId, char_id});
}

void use_portal(Visit& visit, int32_t object_id) {
  if (visit.map == MapKind::Town && object_id == kTownGateId) visit.send(trip_to(MapKind::Field, visit.port));
  if (visit.map == MapKind::Field && object_id == kFieldPortalId)
    visit.send(trip_to(MapKind::Town, visit.port));
}

// Public lines come back as the player's own; "/tell Rowan …" is answered by Rowan.
void say(Visit& visit, const std::string& text) {
  // For "/tell Rowan where?" the rest is "Rowan where?", the space is at 5, the name is "Rowan"
  // and the message "where?". Without a space, find returns npos, so substr takes the whole rest
  // as the name and the message is empty.
  constexpr std::string_view kTell = "/tell ";
  if (text.starts_with(kTell)) {
    const std::string rest = text.substr(kTell.size());
    const size_t space = rest.find(' ');
    const std::string to = rest.substr(0, space);
    const std::string message = space == std::string::npos ? "" : rest.substr(space + 1);
    if (to != kRowanName || visit.map != MapKind::Town) {
      visit.send(server::Notice{1, to + " is not here."});
      return;
    }
    // The sender's own copy goes out before the reply, so the client lists the question above the
    // answer.
    visit.send(chat_line(visit.player.name, kPlayerId, std::string(kRowanName), message));
    visit.send(chat_line(std::string(kRowanName), kRowanId, visit.player.name, "Meet me by the gate."));
    return;
  }
  // Other slash commands get no answer and aren't spoken aloud as public chat.
  if (text.starts_with("/")) return;
  visit.send(chat_line(visit.player.name, kPlayerId, "", text));
}

void buy(Visit& visit, int32_t object_id) {
  if (visit.map != MapKind::Town || object_id != kMerchantId) return;
  // A negative slot means the inventory is full. Gold is checked first, so a player short of both
  // is told about the gold.
  const int slot = visit.player.free_inventory_slot();
  if (visit.player.gold < kMerchandisePrice) {
    visit.send(server::Notice{1, "Not enough gold."});
  } else if (slot < 0) {
    visit.send(server::Notice{1, "Your inventory is full."});
  } else {
    visit.player.gold -= kMerchandisePrice;
    visit.player.slots[static_cast<size_t>(slot)] = kMerchandise;  // the next tick shows it
  }
}

// `what` is the word put into the success notice: "party" gives "Rowan joined your party."
void invite(Visit& visit, const std::string& name, std::string_view what) {
  if (visit.map == MapKind::Town && name == kRowanName)
    visit.send(server::Notice{0, std::string(kRowanName) + " joined your " + std::string(what) + "."});
  else
    visit.send(server::Notice{1, name + " is not here."});
}

// floor keeps negative positions off square 0: -0.5 becomes -1, where a plain cast would give 0.
// The left and top edges belong to the lava, the right and bottom ones don't.
bool in_lava(float x, float y) {
  const int sx = int(std::floor(x)), sy = int(std::floor(y));
  return sx >= kLavaLeft && sx < kLavaRight && sy >= kLavaTop && sy < kLavaBottom;
}

}  // namespace

// The player regains health for the time since the previous step, so last_step_ms must be read
// before it is overwritten. It starts at 0, the beginning of the visit, so a first step at 30000
// counts 30 seconds.
void step_visit(Visit& visit, int32_t now_ms, bool hold_enemy_fire) {
  visit.player.regenerate(now_ms - visit.last_step_ms);
  visit.last_step_ms = now_ms;
  visit.life.step(now_ms, visit.player, hold_enemy_fire, visit.outbox);
}

// The map must be chosen before MapLife is built from it. The trader is taken over with the slots
// it was passed, so earlier trades stay in effect.
Visit begin_visit(int32_t game_id, uint16_t port, PlayerState player, Trader trader) {
  Visit visit;
  visit.port = port;
  visit.map = map_of_game(game_id);
  visit.player = std::move(player);
  visit.trader = std::move(trader);
  visit.trader.open.reset();  // a trade ends with its connection
  visit.life = MapLife(visit.map);
  return visit;
}

void hurt_player(Visit& visit, int32_t damage, const std::string& killer) {
  // The town is safe; the dead feel nothing more.
  if (visit.map == MapKind::Town || visit.player.dead) return;
  // The loss is what compute_damage leaves after defence: lava's 30 against a defence of 3 costs
  // 27. Health stops at 0 however large the hit.
  visit.player.hp = std::max(0, visit.player.hp - world::compute_damage(damage, visit.player.defense(), false, 0));
  if (visit.player.hp > 0) return;
  visit.player.dead = true;
  visit.death = visit.player.death_record(killer);
  // The record takes the id the client joined with, the same one the PlayerDeath packet carries.
  visit.death->char_id = visit.char_id;
  visit.send(server::PlayerDeath{visit.player.account_id, visit.char_id, killer});
}

// The kind of an answer decides its replacement. An ItemResult has no room for a text, so a Notice
// follows it; a market purchase keeps the value of the original answer.
std::vector<proto::ServerPacket> refusals(const std::vector<proto::ServerPacket>& answers,
                                          const std::string& reason) {
  std::vector<proto::ServerPacket> out;
  for (const proto::ServerPacket& answer : answers) {
    if (std::holds_alternative<server::ItemResult>(answer)) {
      out.push_back(server::ItemResult{1});
      out.push_back(server::Notice{1, reason});
    } else if (const auto* bought = std::get_if<server::MarketBuyResult>(&answer)) {
      out.push_back(server::MarketBuyResult{1, reason, bought->value});
    } else if (std::holds_alternative<server::MarketAddResult>(answer)) {
      out.push_back(server::MarketAddResult{1, reason});
    } else if (std::holds_alternative<server::MarketRemoveResult>(answer)) {
      out.push_back(server::MarketRemoveResult{1, reason});
    } else if (std::holds_alternative<server::ChooseNameResult>(answer)) {
      out.push_back(server::ChooseNameResult{false, reason});
    } else if (std::holds_alternative<server::CreateGuildResult>(answer)) {
      out.push_back(server::CreateGuildResult{false, reason});
    } else if (std::holds_alternative<server::TradeDone>(answer)) {
      out.push_back(server::TradeDone{1, reason});
    }
  }
  if (out.empty()) out.push_back(server::Notice{1, reason});
  return out;
}

void handle_packet(Visit& visit, const proto::ClientPacket& packet, int32_t now_ms) {
  // The first handler that returns true ends the chain, so a packet is answered by at most one of
  // them.
  if (answer_trade(visit, packet, now_ms) || answer_inventory(visit, packet, now_ms) ||
      answer_market(visit, packet, now_ms) || answer_npc(visit, packet, now_ms) ||
      answer_storage(visit, packet, now_ms))
    return;
  if (const auto* load = std::get_if<client::Load>(&packet)) return join(visit, load->char_id);
  // A Create names no character id, so the one the player state was built with is used.
  if (std::holds_alternative<client::Create>(packet)) return join(visit, visit.player.char_id);
  if (!visit.joined) return;
  if (const auto* move = std::get_if<client::Move>(&packet)) {
    // The squares walked: the records of the tick's steps, and where the player stands now.
    const auto walked = [&](float x, float y) {
      visit.player.life.squares.emplace(int(visit.map), int(std::floor(x)), int(std::floor(y)));
    };
    for (const proto::MoveRecord& step : move->records) walked(step.x, step.y);
    // A position of -1 on both axes leaves the player where they were, but the squares in the
    // records are still counted.
    if (move->x != -1 || move->y != -1) {
      visit.player.x = move->x, visit.player.y = move->y;
      walked(move->x, move->y);
    }
  } else if (const auto* hit = std::get_if<client::EnemyHit>(&packet)) {
    // Whatever isn't a miss counts as a shot that did damage, the killing one included. Shots
    // fired are counted separately, from PlayerShoot.
    const HitOutcome outcome = visit.life.enemy_hit(*hit, visit.outbox);
    if (outcome != HitOutcome::missed) ++visit.player.life.shots_that_damage;
    if (outcome == HitOutcome::killed || outcome == HitOutcome::god_killed)
      visit.player.count_kill(outcome == HitOutcome::god_killed);
  } else if (std::holds_alternative<client::PlayerShoot>(packet)) {
    ++visit.player.life.shots;
  } else if (const auto* struck = std::get_if<client::PlayerHit>(&packet)) {
    // A shot that was never fired or has already struck yields nothing here, so repeated reports
    // of one bullet hurt once.
    if (const auto shot = visit.life.take_shot(struck->owner_id, struck->bullet_id))
      hurt_player(visit, shot->damage, shot->shooter);
  } else if (const auto* ground = std::get_if<client::GroundDamage>(&packet)) {
    // The spot reported in the packet is tested, not the player's stored position.
    if (visit.map == MapKind::Field && in_lava(ground->x, ground->y)) hurt_player(visit, kLavaDamage, "Lava");
  } else if (const auto* portal = std::get_if<client::UsePortal>(&packet)) {
    use_portal(visit, portal->object_id);
  } else if (std::holds_alternative<client::Escape>(packet)) {
    if (visit.map != MapKind::Town) visit.send(trip_to(MapKind::Town, visit.port));
  } else if (const auto* text = std::get_if<client::PlayerText>(&packet)) {
    say(visit, text->text);
  } else if (const auto* purchase = std::get_if<client::Buy>(&packet)) {
    buy(visit, purchase->object_id);
  } else if (const auto* party = std::get_if<client::PartyInvite>(&packet)) {
    invite(visit, party->player_name, "party");
  } else if (const auto* guild = std::get_if<client::GuildInvite>(&packet)) {
    invite(visit, guild->player_name, "guild");
  }
}

}  // namespace qlm::tools

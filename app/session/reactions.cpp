// The reactions of the session to server packets, after the automatic replies were sent.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/numbers.hpp"
#include "data/number.hpp"
#include "session/game.hpp"

namespace qlm::app {
namespace {

namespace server = proto::server;

// The member order matters: balloon_colours fills this by position as fill, border, text.
struct BalloonColours {
  uint32_t fill, border, text;
};

// The first rule that matches wins, so an enemy keeps its own colours even when it speaks to
// "*Guild*". The two starred names must be tested before the general non-empty case, which would
// otherwise take them too.
BalloonColours balloon_colours(bool enemy, std::string_view recipient) {
  if (enemy) return {0x561F1C, 0xFC8642, 0xCDC0BF};
  if (recipient == "*Guild*") return {0x3E8A00, 0xA6FF5D, 0xD3F8CC};
  if (recipient == "*Party*") return {0x78A0FF, 0x5A7DD1, 0xD9E4FF};
  if (!recipient.empty()) return {0x260AB6, 0x00F0FF, 0xD3CCF7};
  return {0xE1DEDC, 0xFFFFFF, 0x545454};
}

// The match is exact and case-sensitive: "Red" gives nullopt, and the ColorAdded branch then adds
// nothing.
std::optional<uint32_t> colour_of_word(std::string_view word) {
  if (word == "red") return 0xE04040;
  if (word == "green") return 0x4CC94C;
  if (word == "yellow") return 0xF5D33C;
  if (word == "purple") return 0xA060E0;
  return std::nullopt;
}

// Builds a vector of T from anything with begin and end, so a packet's list can be kept in the
// session whatever its own container type is.
template <class T>
std::vector<T> copy_of(const auto& list) {
  return std::vector<T>(list.begin(), list.end());
}

}  // namespace

// An object gets a sound if it is of class Character or carries the player flag; any other type,
// or one without a definition, gives nullopt. A sound element that is present but empty returns
// its empty text rather than the default, so a definition can silence its object.
std::optional<std::string> monster_sound(const data::Definitions& defs, uint16_t type, bool kill) {
  const data::ObjectDef* def = defs.object(type);
  if (!def) return std::nullopt;
  if (def->object_class != data::ObjectClass::Character && !def->player) return std::nullopt;
  if (const data::Element* sound = def->element.child(kill ? "DeathSound" : "HitSound")) return sound->text;
  return std::string(kill ? "monster/default_death" : "monster/default_hit");
}

// Returns the text of the first Sound child whose id matches; later duplicates are not reached.
std::optional<std::string> object_sound_by_index(uint8_t index, const std::vector<data::Element>& children) {
  for (const data::Element& child : children) {
    if (child.name != "Sound") continue;
    const std::optional<std::string_view> id = child.attr("id");
    // Without this test a missing id could not be told from an id of 0.
    if (!id) continue;
    // The fraction is cut off before comparing, so an id of 2.7 answers index 2. A value that is
    // not finite counts as 0 and thus answers index 0.
    const double number = std::trunc(data::parse_number(*id));
    const double whole = std::isfinite(number) ? number : 0;
    if (whole == double(index)) return child.text;
  }
  return std::nullopt;
}

// True as soon as one new object is a Container with a Loot element less than 10 away in a
// straight line. The limit is exclusive: 9.9 counts, exactly 10 does not. Types without a
// definition are passed over.
bool has_loot_near(const std::vector<server::NewObject>& objects, const data::Definitions& defs, double px,
                   double py) {
  return std::any_of(objects.begin(), objects.end(), [&](const server::NewObject& object) {
    const data::ObjectDef* def = defs.object(uint16_t(object.object_type));
    if (!def || def->object_class != data::ObjectClass::Container || !def->element.has_child("Loot")) return false;
    return std::hypot(double(object.status.x) - px, double(object.status.y) - py) < 10;
  });
}

// Handles the packets that need no map. The visitor picks one branch by packet type at compile
// time, and a type without a branch does nothing here. A return inside the visitor ends the
// handling of this packet.
void Game::react(const proto::ServerPacket& packet, int32_t now, const data::Definitions& defs) {
  // Chat lines made by the session itself have no recipient, colours of 0 and a star count of -1.
  const auto notice = [&](std::string_view sender, std::string_view text) {
    add_chat_line(sender, "", text, 0, 0, -1, now);
  };
  std::visit(
      [&](const auto& p) {
        using T = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<T, server::ChatMessage>) {
          // This comes first so that an ignored account leaves neither a chat line nor a balloon.
          // If no account id is found for the speaker, the message is shown.
          if (const std::optional<std::string> account = account_id_of(p.object_id);
              account && ignored_accounts.contains(*account)) {
            return;
          }
          add_chat_line(p.sender_name, p.recipient, p.text, uint32_t(p.name_colour), uint32_t(p.text_colour), p.stars,
                        now);
          // The chat line is already in, so leaving from here on costs just the balloon. The id
          // must not be negative because it is cast to unsigned for the lookup.
          if (!world || p.object_id < 0 || p.balloon_time == 0) return;
          const world::WorldObject* speaker = world->find(uint32_t(p.object_id));
          if (!speaker) return;
          // A type without a definition skips the enemy rule.
          const data::ObjectDef* def = defs.object(speaker->type);
          const BalloonColours colours = balloon_colours(def && def->enemy, p.recipient);
          // An object has at most one balloon: the old one goes before the new one is appended,
          // whatever time it had left.
          std::erase_if(speech, [&](const SpeechBalloon& b) { return b.object == p.object_id; });
          // The balloon time is scaled to the unit of now: 3 becomes a duration of 3000.
          speech.push_back({p.text, p.object_id, colours.fill, colours.border, colours.text, now,
                            int32_t(p.balloon_time) * 1000});
        } else if constexpr (std::is_same_v<T, server::PlayerDeath>) {
          // The death of another character must leave the status and both flags alone, or the
          // session would end for it.
          if (p.char_id != character_id) return;
          status = fmt::format("You died, killed by {}.", p.killed_by);
          ended = true;
          died = true;
        } else if constexpr (std::is_same_v<T, server::Notice>) {
          notice(p.error_flag != 0 ? "*Error*" : "", p.text);
        } else if constexpr (std::is_same_v<T, server::AccountList>) {
          // The packet carries the whole list, so it replaces the old set: an account missing from
          // it is no longer locked or ignored. Other list ids change nothing.
          if (p.list_id == 0) locked_accounts = {p.account_ids.begin(), p.account_ids.end()};
          if (p.list_id == 1) ignored_accounts = {p.account_ids.begin(), p.account_ids.end()};
        } else if constexpr (std::is_same_v<T, server::QuestTarget>) {
          quest_target = p.object_id;
        } else if constexpr (std::is_same_v<T, server::ChooseNameResult>) {
          if (p.success) notice("", "Your name has been changed.");
          // The result and error text are stored on failure too, while the chat line above is for
          // success alone.
          name_result = p.success;
          name_error = p.error_text;
        } else if constexpr (std::is_same_v<T, server::CreateGuildResult>) {
          guild_result = p.success;
          guild_error = p.error_text;
          // The text can come with a success as well; then the line has no "*Error*" sender. An
          // empty text adds no line.
          if (!p.error_text.empty()) notice(p.success ? "" : "*Error*", p.error_text);
        } else if constexpr (std::is_same_v<T, server::TradeRequested>) {
          // There is one slot for trade, guild and party invites, so a newer invite replaces the
          // pending one of any kind and its time starts anew.
          invite = invite::Trade{p.player_name};
          invite_time = now;
          notice("", fmt::format("{} wants to trade with you.", p.player_name));
        } else if constexpr (std::is_same_v<T, server::TradeStart>) {
          invite.reset();
          // The session is built aside and moved in at the end, so nothing of an earlier trade,
          // such as an acceptance, survives.
          TradeSession session;
          session.partner = p.partner_name;
          session.my_items = copy_of<proto::TradeItem>(p.my_items);
          session.partner_items = copy_of<proto::TradeItem>(p.partner_items);
          session.last_change = now;
          // The offers run parallel to the item lists: entry k tells whether item k is on offer.
          for (const proto::TradeItem& item : session.my_items) session.my_offer.push_back(item.included);
          for (const proto::TradeItem& item : session.partner_items) session.partner_offer.push_back(item.included);
          trade = std::move(session);
        } else if constexpr (std::is_same_v<T, server::TradeChanged>) {
          if (!trade) return;
          trade->partner_offer = p.partner_offer;
          // A changed offer withdraws both acceptances, since each was given for the terms before
          // the change.
          trade->partner_accepted = false;
          trade->i_accepted = false;
          trade->last_change = now;
        } else if constexpr (std::is_same_v<T, server::TradeAccepted>) {
          if (!trade) return;
          // The acceptance counts if both offers in the packet equal those held here, in length
          // and in each flag. Against a held {true, false}, a packet with {true} gives false. As
          // this is an assignment, a mismatch also clears an earlier acceptance.
          trade->partner_accepted = p.my_offer == trade->my_offer && p.partner_offer == trade->partner_offer;
        } else if constexpr (std::is_same_v<T, server::TradeDone>) {
          trade.reset();
          notice("", p.text);
        } else if constexpr (std::is_same_v<T, server::GuildInvited>) {
          invite = invite::Guild{p.inviter_name, p.guild_name};
          invite_time = now;
        } else if constexpr (std::is_same_v<T, server::ColorAdded>) {
          const std::optional<uint32_t> colour = colour_of_word(p.colour_word);
          // Keeps each colour once, in order of arrival; an unknown word is dropped.
          if (colour && std::find(colours.begin(), colours.end(), *colour) == colours.end()) colours.push_back(*colour);
        } else if constexpr (std::is_same_v<T, server::PartyInvited>) {
          invite = invite::Party{p.inviter_name, p.value};
          invite_time = now;
        } else if constexpr (std::is_same_v<T, server::QuestDamage>) {
          // The new rows replace the old table whole instead of being added to it.
          std::vector<QuestDamageRow> rows;
          for (const server::QuestDamageEntry& entry : p.entries) rows.push_back({entry.name, entry.damage});
          quest_damage = std::move(rows);
          quest_damage_info = {p.first_value, p.last_value};
        }
      },
      packet);
}

// Handles the packets that act on the map. The world must exist: it is dereferenced before the
// packet's type is looked at.
void Game::react_in_world(const proto::ServerPacket& packet, int32_t now, const data::Definitions& defs) {
  world::World& w = *world;
  // Gives null for an owner that is unknown or dead; the three shoot branches then drop the shot.
  const auto live_owner = [&](int32_t owner_id) -> world::WorldObject* {
    world::WorldObject* owner = w.find(uint32_t(owner_id));
    return owner && !owner->dead ? owner : nullptr;
  };
  std::visit(
      [&](const auto& p) {
        using T = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<T, server::ServerShoot>) {
          // The owner is needed just as proof that it is there and alive; start point and damage
          // come from the packet, and a missing projectile index counts as 0.
          if (!live_owner(p.owner_id)) return;
          w.add_projectile(world::LiveProjectile::make(p.owner_id, p.bullet_id, uint16_t(p.container_type),
                                                       p.projectile_index.value_or(0), p.angle, now, p.start_x,
                                                       p.start_y, 1.0, p.damage, false));
        } else if constexpr (std::is_same_v<T, server::OtherShoot>) {
          world::WorldObject* owner = live_owner(p.owner_id);
          if (!owner) return;
          owner->attack_time = now;
          owner->attack_angle = p.angle;
          // Unlike the other two shots, this one starts where the owner stands in this world now,
          // with projectile index 0 and damage 0.
          w.add_projectile(world::LiveProjectile::make(p.owner_id, p.bullet_id, uint16_t(p.container_type), 0, p.angle,
                                                       now, owner->x, owner->y, 1.0, 0, false));
        } else if constexpr (std::is_same_v<T, server::EnemyShoot>) {
          world::WorldObject* owner = live_owner(p.owner_id);
          if (!owner) return;
          // Without a spread this is a fan of one shot with step 0, so the formulas below hold for
          // both cases.
          const int32_t count = p.spread ? p.spread->count : 1;
          const double step = p.spread ? double(p.spread->angle_step) : 0.0;
          const uint16_t owner_type = owner->type;
          owner->attack_time = now;
          // The owner faces the middle of the fan: 3 shots from 3.1 in steps of 0.1 give 3.2. This
          // angle is not folded, unlike those of the shots.
          owner->attack_angle = double(p.angle) + step * (count - 1) / 2;
          for (int32_t k = 0; k < count; ++k) {
            // Each shot's angle is brought into -pi to pi by full turns: 3.1 + 0.1 = 3.2 lies
            // above pi and becomes about -3.083.
            double angle = double(p.angle) + k * step;
            while (angle < -std::numbers::pi) angle += 2 * std::numbers::pi;
            while (angle > std::numbers::pi) angle -= 2 * std::numbers::pi;
            // The shots take consecutive bullet ids from the packet's one on: 100, 101, 102 for a
            // fan of three.
            w.add_projectile(world::LiveProjectile::make(p.owner_id, base::wrap_add(p.bullet_id, k), owner_type,
                                                         p.projectile_index, angle, now, p.start_x, p.start_y, 1.0,
                                                         p.damage, true));
          }
        } else if constexpr (std::is_same_v<T, server::ObjectDamage>) {
          // A hit by the own player is skipped whole: no effect, no sound, no number. While the
          // player's id is unknown, no hit is skipped.
          if (w.player_id && uint32_t(p.shooter_id) == *w.player_id) return;
          if (effects) effects->queue_hit(w, uint32_t(p.target_id), p.kill);
          // An unknown target costs just the sound; the number below floats all the same.
          if (const world::WorldObject* target = w.find(uint32_t(p.target_id))) {
            if (std::optional<std::string> sound = monster_sound(defs, target->type, p.kill)) play(std::move(*sound));
          }
          floating_texts.push_back({fmt::format("-{}", p.damage), p.target_id, 0xFF0000, now, 1000});
        } else if constexpr (std::is_same_v<T, server::Update>) {
          // A spread Update is one Update: its loot is heard once.
          bool* heard = deferred_update ? &deferred_update->loot_heard : nullptr;
          // This must come before apply_update, so that the distance is taken from where the
          // player stood before the Update. Without a player nothing is heard. With no deferred
          // Update there is no flag, and each Update can play the sound.
          if (const world::WorldObject* player = w.player();
              !(heard && *heard) && player && has_loot_near(p.new_objects, defs, player->x, player->y)) {
            play("loot_appears");
            if (heard) *heard = true;
          }
          w.apply_update(p, defs, now);
        } else if constexpr (std::is_same_v<T, server::ObjectNotice>) {
          // The mask drops the top byte, so 0xFF123456 becomes 0x123456.
          floating_texts.push_back({p.text, p.object_id, uint32_t(p.colour) & 0xFFFFFF, now, 2000});
        } else if constexpr (std::is_same_v<T, server::Tick>) {
          // The tick goes in first, so that the level read below is already the new one.
          w.apply_tick(p, now);
          const world::WorldObject* player = w.player();
          const int32_t level = player ? player->stat_int(world::stat::kLevel).value_or(0) : 0;
          // A last_level of 0 means that no level is known yet: the step from 0 to 5 is silent,
          // the one from 5 to 6 is heard. A Tick without a player sets it back to 0.
          if (last_level > 0 && last_level < level) play("level_up");
          last_level = level;
        } else if constexpr (std::is_same_v<T, server::VisualEffect>) {
          if (effects) effects->spawn(p, w, now);
        } else if constexpr (std::is_same_v<T, server::Goto>) {
          // Counted by the rule the reader counted its answers by, so that the World's records
          // count again from the teleport on.
          if (session.player_id && *session.player_id == p.object_id && session.map_info &&
              world::player_goto_takes(*session.map_info, p.x, p.y)) {
            // The count goes up before the move is tried, so a move that fails is still counted.
            session.gotos_applied = base::wrap_add(session.gotos_applied, 1);
          }
          if (!w.move_object(uint32_t(p.object_id), p.x, p.y, defs)) return;
          if (world::WorldObject* object = w.find(uint32_t(p.object_id))) {
            // Start and target are both set to the new place and the velocity to 0, so that no
            // movement begun before the teleport is carried on from it.
            object->target_x = object->start_x = object->x;
            object->target_y = object->start_y = object->y;
            object->velocity_x = object->velocity_y = 0;
            object->status_time = now;
            object->moving_until = now;
          }
        } else if constexpr (std::is_same_v<T, server::ItemResult>) {
          if (p.result != 0) play("error");
        } else if constexpr (std::is_same_v<T, server::Aoe>) {
          if (effects) effects->spawn_aoe(p);
        } else if constexpr (std::is_same_v<T, server::ObjectSound>) {
          const world::WorldObject* object = w.find(uint32_t(p.object_id));
          // An unknown object and a type without a definition end alike, without a sound.
          const data::ObjectDef* def = object ? defs.object(object->type) : nullptr;
          if (!def) return;
          if (std::optional<std::string> sound = object_sound_by_index(p.sound_index, def->element.children)) {
            play(std::move(*sound));
          }
        } else if constexpr (std::is_same_v<T, server::MusicChange>) {
          music = p.track;
        } else if constexpr (std::is_same_v<T, server::MarketSearchResult>) {
          // The five market answers share one list, in order of arrival, so a reader can take them
          // one by one.
          market_replies.emplace_back(market::SearchResult{copy_of<proto::MarketOffer>(p.offers), p.text});
        } else if constexpr (std::is_same_v<T, server::MarketBuyResult>) {
          market_replies.emplace_back(market::BuyResult{p.code, p.text, p.value});
        } else if constexpr (std::is_same_v<T, server::MarketAddResult>) {
          market_replies.emplace_back(market::AddResult{p.code, p.text});
        } else if constexpr (std::is_same_v<T, server::MarketRemoveResult>) {
          market_replies.emplace_back(market::RemoveResult{p.code, p.text});
        } else if constexpr (std::is_same_v<T, server::MarketMyOffersResult>) {
          market_replies.emplace_back(market::MyOffersResult{copy_of<proto::MarketOffer>(p.offers)});
        } else if constexpr (std::is_same_v<T, server::WaveTimer>) {
          wave.wave = p.wave;
          // Mode 1 starts counting up from the seconds already held: from 0 if there was no timer,
          // or from the fixed value. If it is already counting, the stamp stays, so a repeated
          // packet does not restart it. The packet's time is not read.
          if (p.mode == 1) {
            if (wave.mode != WaveMode::Counting) {
              if (wave.mode == WaveMode::None) wave.seconds = 0;
              wave.stamp = now;
            }
            wave.mode = WaveMode::Counting;
          } else {
            // Whole seconds are kept: 65999 gives 65. A running count stays Counting and goes on
            // from the new value and stamp, while any other state becomes Fixed.
            wave.seconds = p.time / 1000;
            wave.stamp = now;
            if (wave.mode != WaveMode::Counting) wave.mode = WaveMode::Fixed;
          }
        }
      },
      packet);
}

}  // namespace qlm::app

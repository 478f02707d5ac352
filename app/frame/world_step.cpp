// The local simulation of a game frame: the camera turns, the world moves the player and the
// other objects, its projectiles and ground damage take their step, and what they hit goes to the
// server, the sound queue, the texts over objects and the hit sparks.

#include "frame/world_step.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <map>
#include <span>
#include <string>
#include <utility>

#include "base/numbers.hpp"
#include "frame/phases.hpp"
#include "prefs/settings.hpp"
#include "world/condition.hpp"

namespace qlm::app {
namespace {

namespace client = proto::client;

// The conditions whose gain is good news, shown green; every other one from 2 up is red.
constexpr std::array<int, 27> kGoodConditions = {12, 13, 15, 17, 18, 19, 20, 23, 24, 25, 26, 29, 32, 33,
                                                 34, 36, 39, 40, 41, 42, 43, 44, 45, 46, 47, 50, 59};

// A number missing from kGoodConditions counts as bad, so a new good condition shows in red until
// it is added to that list.
bool is_good_condition(int k) {
  for (int good : kGoodConditions)
    if (good == k) return true;
  return false;
}

// An empty optional means there is no sound to play and nothing is queued. The name is taken by
// value so that it can be moved into the queue.
void queue_sound(Game& game, std::optional<std::string> name) {
  if (name) game.sounds.push_back(QueuedSound{std::move(*name), 1.0f, 0});
}

// Adds the minus sign itself, so a hit of 12 reads "-12". The text starts at now and lives 1000
// ms, until expire_world_texts drops it.
void add_damage_text(Game& game, int32_t object_id, int32_t damage, int32_t now) {
  game.floating_texts.push_back(FloatingText{fmt::format("-{}", damage), object_id, kDamageRed, now, 1000});
}

// Empty both without a world and while the world has no player id yet. The id becomes signed here
// because hit events, impacts and floating texts carry signed object ids.
std::optional<int32_t> player_id(const Game& game) {
  if (!game.world || !game.world->player_id) return std::nullopt;
  return static_cast<int32_t>(*game.world->player_id);
}

// Only the presence of a Quest or Chest child matters, not its content. A type without a
// definition does not count.
bool counts_for_quest(const data::Definitions& defs, uint16_t type) {
  const data::ObjectDef* def = defs.object(type);
  return def && (def->element.has_child("Quest") || def->element.has_child("Chest"));
}

// Opacity of a pet's sparks, or none when they are not shown at all.
std::optional<float> pet_spark_alpha(bool own_pet, bool pet_shots, PetShotLook look) {
  // Hidden is tested first, so it also hides the sparks of the player's own pet.
  if (look == PetShotLook::Hidden) return std::nullopt;
  // The own pet's sparks ignore pet_shots, which only switches off those of other pets.
  if (own_pet) return look == PetShotLook::Subtle ? 0.55f : 1.0f;
  if (!pet_shots) return std::nullopt;
  return look == PetShotLook::Subtle ? 0.35f : 1.0f;
}

std::string joined(const std::vector<std::string_view>& names) {
  std::string text;
  for (std::string_view name : names) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

// The texts over an object for the conditions it gained, bad ones in red and good ones in green.
void show_gained(Game& game, uint32_t id, uint64_t gained, int32_t now) {
  // The condition number indexes this table directly, so its order must follow ConditionEffect.
  const auto& table = world::condition_table();
  std::vector<std::string_view> bad, good;
  // Conditions 0 and 1 never get a text. Walking upwards puts the names within each text in the
  // order of their numbers.
  for (int k = 2; k < world::kConditionEffectCount; ++k) {
    if (!world::has_condition(gained, static_cast<world::ConditionEffect>(k))) continue;
    (is_good_condition(k) ? good : bad).push_back(table[size_t(k)].name);
  }
  const auto object_id = static_cast<int32_t>(id);
  // One gain makes at most two texts, the red one queued before the green one.
  if (!bad.empty())
    game.floating_texts.push_back(FloatingText{joined(bad), object_id, kDamageRed, now, 2000});
  if (!good.empty())
    game.floating_texts.push_back(FloatingText{joined(good), object_id, kGainGreen, now, 2000});
}

}  // namespace

void turn_camera(Game& game, const MoveInput& move, int32_t dt_ms) {
  // The reset comes before the turn, so a frame with both ends at the default angle plus this
  // frame's turn instead of losing the turn.
  if (move.reset_camera) game.camera_angle = kDefaultCameraAngle;
  // The factor is radians per millisecond: a rotation of 1 over 200 ms adds 0.6. The angle is not
  // brought back into one full circle.
  game.camera_angle += move.rotation * dt_ms * 0.003;
}

void report_tick_events(Game& game, const std::vector<world::WorldEvent>& events, int32_t now,
                        const data::Definitions& defs) {
  // The caller must make sure that the world exists; it is dereferenced without a test.
  const world::World& world = *game.world;
  for (const world::WorldEvent& event : events) {
    if (const auto* hit = std::get_if<world::PlayerHitEvent>(&event)) {
      // The sound needs the player's object for its type, while the damage text below needs only
      // the id, so each has its own condition.
      if (const world::WorldObject* player = world.player())
        queue_sound(game, monster_sound(defs, player->type, false));
      if (const auto id = player_id(game)) add_damage_text(game, *id, hit->damage, now);
      game.send(client::PlayerHit{hit->bullet_id, hit->owner_id});
    } else if (const auto* enemy = std::get_if<world::EnemyHitEvent>(&event)) {
      // The target may have left the world already. Then the sound and the tally are skipped, but
      // the damage text and the packet still go out.
      if (const world::WorldObject* target = world.find(static_cast<uint32_t>(enemy->target_id))) {
        if (counts_for_quest(defs, target->type)) {
          int32_t& total = game.quest_chest_damage[target->id];
          // The first hit on an object creates its entry at 0. The sum wraps instead of
          // overflowing: 2147483647 plus 2 gives -2147483647.
          total = base::wrap_add(total, enemy->damage);
        }
        queue_sound(game, monster_sound(defs, target->type, enemy->kill != 0));
      }
      add_damage_text(game, enemy->target_id, enemy->damage, now);
      game.send(client::EnemyHit{enemy->time, enemy->bullet_id, enemy->target_id, enemy->kill != 0});
    } else if (const auto* other = std::get_if<world::OtherHitEvent>(&event)) {
      game.send(client::OtherHit{other->time, other->bullet_id, other->owner_id, other->target_id});
    } else if (const auto* square = std::get_if<world::SquareHitEvent>(&event)) {
      game.send(client::SquareHit{square->time, square->bullet_id, square->owner_id});
    } else if (const auto* ground = std::get_if<world::GroundDamageEvent>(&event)) {
      if (const auto id = player_id(game)) add_damage_text(game, *id, ground->damage, now);
      game.send(
          client::GroundDamage{ground->time, static_cast<float>(ground->x), static_cast<float>(ground->y)});
    }
  }
}

void show_gained_conditions(Game& game, int32_t now) {
  std::vector<std::pair<uint32_t, uint64_t>>& known = game.seen_conditions;
  const auto& objects = game.world->objects;
  // While the list holds the objects that are there, as it does from frame to frame while none
  // comes or goes, it is brought up to date in place.
  const std::span<const uint32_t> ids = objects.ids();
  // The four-iterator form also compares the lengths, so one added or removed object leads to the
  // slower walk below.
  if (!known.empty() && std::equal(ids.begin(), ids.end(), known.begin(), known.end(),
                                   [](uint32_t id, const auto& entry) { return entry.first == id; })) {
    auto entry = known.begin();
    for (const auto& [id, object] : objects) {
      const uint64_t conditions = object.conditions();
      // Keeps the bits set now that were not set before: 0110 followed by 1100 leaves 1000. Lost
      // conditions give no text, but they can be gained anew later.
      const uint64_t gained = conditions & ~entry->second;
      (entry++)->second = conditions;
      if (gained != 0) show_gained(game, id, gained, now);
    }
    return;
  }
  const bool compare = !known.empty();
  // Both lists run in id order: one walk makes the new list, forgetting the objects that left and
  // learning the new ones without a text.
  std::vector<std::pair<uint32_t, uint64_t>> next;
  next.reserve(objects.size());
  // With known ids 20 and 22 and objects 21 and 22, the walk skips 20, stores 21 without a text
  // and compares only 22. This relies on both sides being in ascending id order.
  auto entry = known.begin();
  for (const auto& [id, object] : objects) {
    while (entry != known.end() && entry->first < id) ++entry;
    const uint64_t conditions = object.conditions();
    next.emplace_back(id, conditions);
    // The conditions are stored before this test, so a new object is compared from its second
    // frame on.
    if (entry == known.end() || entry->first != id) continue;
    const uint64_t gained = conditions & ~entry->second;
    ++entry;
    if (compare && gained != 0) show_gained(game, id, gained, now);
  }
  known.swap(next);
}

void expire_world_texts(Game& game, int32_t now) {
  // The wrapping difference gives the right age even when the 32-bit clock has wrapped since the
  // start. A text goes as soon as its age equals its duration.
  std::erase_if(game.floating_texts,
                [now](const FloatingText& text) { return base::wrap_sub(now, text.start) >= text.duration; });
  std::erase_if(game.speech, [now](const SpeechBalloon& balloon) {
    return base::wrap_sub(now, balloon.start) >= balloon.duration;
  });
}

void take_impacts(Game& game, Effects& effects) {
  world::World& world = *game.world;
  const std::optional<int32_t> me = player_id(game);
  // The exchange empties the world's list before the walk, so each impact is handled once,
  // including those skipped below.
  for (const world::ProjectileImpact& impact : std::exchange(world.impacts, {})) {
    HitEntry hit;
    hit.text = impact.object_id;
    if (impact.kind == world::ImpactKind::Target) {
      // A target that is gone by now drops the whole impact. Impacts of another kind go on without
      // an object, type or size taken from one.
      const world::WorldObject* target = world.find(static_cast<uint32_t>(impact.target_id));
      if (!target) continue;
      hit.object = target->id;
      hit.object_type = target->type;
      hit.size = target->stat_int(world::stat::kSize).value_or(100);
    }
    hit.from_pet = impact.character != 0;
    if (hit.from_pet) {
      // While the player's id is unknown no pet counts as the own one, so its sparks follow the
      // rule for other pets.
      const bool own_pet = me && *me == impact.owner_id;
      const std::optional<float> alpha =
          pet_spark_alpha(own_pet, effects.pets_shots_shown, effects.pet_shot_look);
      if (!alpha) continue;
      hit.alpha = *alpha;
    }
    hit.owner = impact.owner_id;
    hit.x = impact.x;
    hit.y = impact.y;
    hit.shot_angle = impact.angle;
    hit.shot_speed = impact.speed;
    effects.hits.push_back(std::move(hit));
  }
}

void step_world(Game& game, Effects& effects, const FrameClock& clock, const MoveInput& move,
                const data::Definitions& defs) {
  // The camera turns first, even without a world, because the walk input below uses the new angle
  // to find the direction of movement.
  turn_camera(game, move, clock.dt_ms);
  if (!game.world) return;
  world::World& world = *game.world;
  // Narrowing to 32 bits lets the time wrap, which is why ages are taken with wrap_sub.
  const auto now = static_cast<int32_t>(clock.now_ms);
  const world::WalkInput input{move.move_x, move.move_y, game.camera_angle};
  // The position is recorded for the session only in frames where the update returns one.
  if (const auto moved = world.update(now, clock.dt_ms, input, defs)) {
    game.session.record_position(static_cast<float>(moved->first), static_cast<float>(moved->second), now);
  }
  // The tick runs first as an argument, and its events are reported with the same now. Texts made
  // here have age 0, so the expiry further down leaves them alone.
  report_tick_events(game, world.tick(now, defs), now, defs);
  show_gained_conditions(game, now);
  expire_world_texts(game, now);
  take_impacts(game, effects);
  effects.step_particles(clock.dt_ms, world);
  effects.expire_pulses(now);
}

bool keep_camera_angle(Settings& settings, double angle, double rotation) {
  // Nothing is kept while the camera turns, so the settings file is not written in every frame of
  // a turn.
  if (rotation != 0) return false;
  // Exact comparison works because the stored value is a plain copy of the angle; an unchanged
  // angle compares equal and causes no further write.
  if (settings.cameraAngle && *settings.cameraAngle == angle) return false;
  settings.cameraAngle = angle;
  return true;
}

bool effect_burst_due(int32_t now, int32_t last_effect_ms) {
  return base::wrap_sub(now, last_effect_ms) >= 500;
}

// The session and the graphics must both exist when this phase runs, as neither pointer is tested.
void run_world_step(App& app, FrameValues& frame) {
  step_world(*app.session, app.effects, frame.clock, frame.move, app.graphics->definitions);
}

void save_camera_angle_and_effect_hook(App& app, FrameValues& frame) {
  Game& game = *app.session;
  if (keep_camera_angle(app.settings, game.camera_angle, frame.move.rotation)) save_settings(app.settings);
  const auto now = static_cast<int32_t>(frame.clock.now_ms);
  // The world is tested as well because the burst is shown at the player in it. Storing the time
  // restarts the 500 ms wait.
  if (app.effect_kind && game.world && effect_burst_due(now, app.last_effect_ms)) {
    app.last_effect_ms = now;
    app.effects.show_at_player(*app.effect_kind, *game.world, now);
  }
}

}  // namespace qlm::app

// Server packets as the connection would deliver them (packet id, 16-bit payload length, payload),
// through the session's automatic replies and into the world, with frames and ticks in between.
// Any broken rule of the world aborts.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "proto/server_packet.hpp"
#include "world/session_state.hpp"
#include "world/world.hpp"
#include "world/world_exerciser.hpp"

namespace {

const qlm::data::Definitions& definitions() {
  // Built on the first call and then shared by every later input, so it must stay read-only.
  static const qlm::data::Definitions defs = qlm::world::exercise::definitions();
  return defs;
}

// The exercise checks report through their text: an empty string means that no rule was broken.
void check(const std::string& broken) {
  if (broken.empty()) return;
  std::fprintf(stderr, "broken: %s\n", broken.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qlm;
  const data::Definitions& defs = definitions();
  world::SessionState session{world::CharacterChoice{world::CharacterChoice::Load{1}}};
  std::optional<world::World> map;
  std::vector<proto::ClientPacket> replies;
  int32_t now = 0;
  size_t at = 0;
  // A packet needs its three header bytes; a shorter tail ends the run.
  while (at + 3 <= size) {
    const uint8_t id = data[at];
    // The length is big-endian and cut to what is left: bytes 1 and 2 announce 258, but with 10
    // bytes remaining the payload is 10. So `at` never passes `size`, and the subtraction cannot
    // wrap.
    const size_t length = std::min<size_t>(size_t(data[at + 1]) << 8 | data[at + 2], size - at - 3);
    const proto::ByteView payload(data + at + 3, length);
    at += 3 + length;
    // The clock moves before decoding, so a packet that fails to decode still takes 16 ms, the
    // same step that update() gets below.
    now += 16;
    auto packet = proto::decode_server_packet(id, payload);
    if (!packet) continue;
    replies.clear();
    // The session sees every decoded packet, even while there is no map.
    const world::SessionEvent event = world::session_auto_reply(session, *packet, now, replies);
    if (const auto* info = std::get_if<proto::server::MapInfo>(&event)) {
      auto created =
          world::World::create(int16_t(info->width), int16_t(info->height), info->display_name, info->seed);
      // The old map goes even when creation fails; packets then skip the world until a later
      // MapInfo succeeds.
      map.reset();
      if (created) map.emplace(std::move(created).value());
      continue;
    }
    if (!map) continue;
    if (const auto* joined = std::get_if<proto::server::Joined>(&event))
      map->player_id = uint32_t(joined->object_id);
    if (const auto* update = std::get_if<proto::server::Update>(&*packet))
      map->apply_update(*update, defs, now);
    if (const auto* tick = std::get_if<proto::server::Tick>(&*packet)) map->apply_tick(*tick, now);
    if (const auto* shot = std::get_if<proto::server::EnemyShoot>(&*packet)) {
      // The projectile needs its owner's type, so a shot from an object not in the map is dropped.
      if (const world::WorldObject* owner = map->find(uint32_t(shot->owner_id))) {
        map->add_projectile(world::LiveProjectile::make(
            shot->owner_id, shot->bullet_id, owner->type, shot->projectile_index, shot->angle, now,
            shot->start_x, shot->start_y, 1.0, shot->damage, true));
      }
    }
    if (auto moved = map->update(now, 16, {1, 0.5, 0.3}, defs)) {
      session.record_position(float(moved->first), float(moved->second), now, session.gotos_answered);
    }
    map->update_ground_speed(defs);
    (void)map->weapon_shots(now, 0.7, now, defs);
    const std::vector<world::WorldEvent> events = map->tick(now, defs);
    // Both checks run after each packet that reaches the map, and before the impacts are cleared.
    check(world::exercise::check_after_tick(*map, events, now));
    check(world::exercise::check_invariants(*map, defs));
    map->impacts.clear();
  }
  return 0;
}

#pragma once
// A game session on a scripted connection, with small definitions and helpers that bring the
// player into a map the way a world server would.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "data/definitions.hpp"
#include "session/effect_sink.hpp"
#include "session/fake_link.hpp"
#include "session/game.hpp"
#include "world/test_world.hpp"

namespace qlm::app::testing {

inline constexpr int32_t kPlayerId = 7;
inline constexpr int32_t kCharId = 3;
inline constexpr uint16_t kPlayerType = 0x0300;
inline constexpr uint16_t kSlimeType = 0x0600;

inline const char* const kTestObjects = R"(<Objects>
  <Object type="0x0300" id="Knight"><Class>Player</Class><Player/><HitSound>player/knight_hit</HitSound></Object>
  <Object type="0x0600" id="Slime"><Class>Character</Class><Enemy/><HitSound>monster/slime_hit</HitSound>
    <DeathSound>  </DeathSound><Sound id="2">monster/slime_gurgle</Sound><Sound>skipped</Sound>
    <Projectile id="0"><ObjectId>Glob</ObjectId><Speed>60</Speed><LifetimeMS>900</LifetimeMS></Projectile></Object>
  <Object type="0x0601" id="Bat"><Class>Character</Class></Object>
  <Object type="0x0110" id="Tree"><Class>GameObject</Class></Object>
  <Object type="0x0500" id="Loot Bag"><Class>Container</Class><Loot/></Object>
  <Object type="0x0A22" id="Health Potion"><Class>Equipment</Class><Consumable/></Object>
  <Object type="0x1030" id="Spell"><Class>Equipment</Class><Usable/><MpCost>50</MpCost><Activate>Heal</Activate>
    <Activate>Shoot</Activate><Projectile id="0"><ObjectId>Spark</ObjectId><Speed>100</Speed>
    <LifetimeMS>500</LifetimeMS><MinDamage>5</MinDamage><MaxDamage>5</MaxDamage></Projectile></Object>
  <Object type="0x1031" id="Tome"><Class>Equipment</Class><Usable/><Cooldown>1.25</Cooldown></Object>
  <Object type="0x1032" id="Scroll"><Class>Equipment</Class><InvUse/></Object>
  <Object type="0x1033" id="Rock"><Class>Equipment</Class></Object>
</Objects>)";

inline data::Definitions test_definitions() {
  data::Definitions defs;
  EXPECT_TRUE(data::load_ground_defs(defs, R"(<Grounds><Ground type="0x01" id="Grass"/></Grounds>)").ok());
  EXPECT_TRUE(data::load_object_defs(defs, kTestObjects).ok());
  return defs;
}

using world::testing::new_object;

// The effects a session starts, as its effect sink is told them.
struct RecordedEffects final : EffectSink {
  struct Hit {
    uint32_t target = 0;
    bool kill = false;
  };
  std::vector<Hit> hits;
  std::vector<std::pair<proto::server::VisualEffect, int32_t>> visual_effects;  // with their time
  std::vector<proto::server::Aoe> aoes;
  int new_maps = 0;

  void queue_hit(const world::World&, uint32_t target, bool kill) override { hits.push_back({target, kill}); }
  void spawn(const proto::server::VisualEffect& effect, const world::World&, int32_t now) override {
    visual_effects.emplace_back(effect, now);
  }
  void spawn_aoe(const proto::server::Aoe& aoe) override { aoes.push_back(aoe); }
  void reset_for_map() override { ++new_maps; }
};

struct SessionFixture : ::testing::Test {
  data::Definitions defs = test_definitions();
  FakeNetwork network;
  RecordedEffects recorded_effects;
  Game game = Game::create(net::ConnectTarget{"127.0.0.1", std::nullopt, 2050}, hello(),
                           world::CharacterChoice{world::CharacterChoice::Load{kCharId}}, network.opener());

  SessionFixture() { game.effects = &recorded_effects; }

  static proto::client::Hello hello() {
    proto::client::Hello h;
    h.build_version = "1.0.0";
    h.game_id = -2;
    h.guid = "encrypted-guid";
    h.password = "encrypted-password";
    return h;
  }

  FakeConnection& link() { return network.last(); }

  static proto::server::MapInfo map_info(std::string name = "Nexus", std::string display = "Nexus") {
    proto::server::MapInfo map;
    map.width = 32;
    map.height = 32;
    map.name = std::move(name);
    map.display_name = std::move(display);
    map.seed = 5;
    map.music = "nexus";
    return map;
  }

  // The map information, the player's object and Joined, all applied.
  void enter(int32_t now, proto::server::MapInfo map = map_info(), std::vector<proto::StatEntry> player_stats = {}) {
    network.set_reader_time(now);
    link().events.push_back(net::event::Connected{});
    link().push_packet(std::move(map));
    proto::server::Update update;
    update.new_objects.push_back(new_object(kPlayerId, kPlayerType, 10.5f, 10.5f, std::move(player_stats)));
    link().push_packet(update);
    link().push_packet(proto::server::Joined{kPlayerId, kCharId});
    game.update(now, defs);
    ASSERT_TRUE(game.world && game.world->player());
  }

  // The packet arrives at `now` and the frame of `now` takes it.
  void deliver(proto::ServerPacket packet, int32_t now) {
    network.set_reader_time(now);
    link().push_packet(std::move(packet));
    game.update(now, defs);
  }

  void add_object(int32_t id, int32_t type, float x, float y, std::vector<proto::StatEntry> stats = {},
                  int32_t now = 0) {
    proto::server::Update update;
    update.new_objects.push_back(new_object(id, type, x, y, std::move(stats)));
    deliver(update, now);
  }

  std::vector<std::string> sound_names() const {
    std::vector<std::string> names;
    for (const QueuedSound& sound : game.sounds) names.push_back(sound.name);
    return names;
  }
};

}  // namespace qlm::app::testing

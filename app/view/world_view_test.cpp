/*
 * Draws one frame with profiling on and checks the phase order in two independent ways. The
 * profiler's laps show the order in which the phases ended, and the renderer's instances show what
 * each one left behind. Each instance is traced to its kind by its texture rectangle, and
 * neighbours of one kind are merged into a run.
 */
#include "view/world_view.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/prof.hpp"
#include "view/ground_tiles.hpp"
#include "view/view_fixture.hpp"

namespace qlm::app {
namespace {

using namespace testing;

// One frame over a small map of the sample assets: the player with a shadow, a condition icon, a
// health bar and a rising text, and one particle. Every phase leaves its own kind of sprite, and
// they come in the order of the phases.
TEST(WorldView, DrawsEveryPhaseInOrder) {
  Graphics& graphics = asset_graphics();
  const data::Definitions& defs = graphics.definitions;
  world::World world = world::testing::make_world(16, 16);
  world::testing::fill(world, *defs.ground_type("Dark Grass"));
  world::WorldObject& me = world.objects[1];
  me.id = 1;
  me.type = *defs.object_type("Wizard");
  me.x = me.y = 8.5;
  me.stats = {{0, 100}, {1, 80}, {31, std::string("Me")}};
  set_conditions(me, world::condition_bit(world::ConditionEffect::Slowed));
  world.player_id = 1;
  Effects effects;
  EffectParticle spark;
  spark.x = spark.y = 9.5;
  spark.size = 100;
  spark.colour = 0xFF00FF;
  spark.life = spark.remaining = 1000;
  effects.particles.push_back(spark);
  const std::vector<FloatingText> texts{{"Level up!", 1, 0x30FF30, 0, 1000}};
  const ViewParams view{.camera = ViewCamera{8, 8, 0, 50, 400, 300, 0, 1},
                        .sprites = graphics.sprites,
                        .definitions = defs,
                        .world = world,
                        .effects = effects,
                        .floating_texts = texts,
                        .speech_balloons = {},
                        .now = 100};

  const bool profiling = base::profiling_on;
  base::profiling_on = true;
  base::prof_report(1);  // empties the buckets
  base::prof_begin_frame();
  render::Renderer& r = graphics.renderer;
  r.begin_frame();
  draw_world_view(view, graphics, asset_view_caches());
  // The names are collected before the next report, which empties the buckets.
  std::vector<std::string_view> laps;
  for (const base::ProfBucket& bucket : base::prof_buckets()) laps.push_back(bucket.first);
  base::prof_report(1);
  // Restored ahead of the ASSERT below, which leaves the test at once when it fails and would keep
  // profiling on for later tests.
  base::profiling_on = profiling;
  EXPECT_EQ(laps, (std::vector<std::string_view>{"v.ground", "v.sort", "v.objects", "v.particles", "v.icons",
                                                 "v.hp", "v.text"}));

  // The map has a single ground type, so the test takes one tile's base rectangle to recognise all
  // the ground sprites.
  const GroundTile ground =
      ground_tile_cache(asset_view_caches(), world, defs.grounds, graphics.sprites, r, 8, 8);
  ASSERT_EQ(ground.state, GroundTileState::Built);
  // Works by elimination: whatever matches no known rectangle counts as text, so an unexpected
  // sprite shows up as a "text" run in the wrong place.
  auto made_by = [&](const render::Instance& i) -> std::string {
    auto shows = [&](render::SpriteRect rect) { return i.uv == page_uv(r, rect); };
    if (shows(ground.base)) return "ground";
    if (graphics.shadow && shows(*graphics.shadow)) return "shadow";
    for (const auto& [key, entry] : graphics.redraw.sprites) {
      if (entry.sprite.found && shows(entry.sprite.rect)) return "object";
    }
    for (const auto& [key, icon] : graphics.redraw.icons) {
      if (icon.found && shows(icon.rect)) return "icon";
    }
    // Particles and bars share the white rectangle, so only colour tells them apart. The spark's
    // 0xFF00FF becomes {1, 0, 1, 1}, and black at 0.6 is its other part.
    if (shows(r.white)) {
      const bool particle =
          i.mul == std::array<float, 4>{0, 0, 0, 0.6f} || i.mul == std::array<float, 4>{1, 0, 1, 1};
      return particle ? "particle" : "bar";
    }
    return "text";
  };
  std::vector<std::string> runs;
  for (const render::Instance& i : r.instances) {
    const std::string kind = made_by(i);
    // Ground, ground, shadow becomes ground, shadow. A kind that returns after another one is
    // listed twice and fails the comparison.
    if (runs.empty() || runs.back() != kind) runs.push_back(kind);
  }
  EXPECT_EQ(runs,
            (std::vector<std::string>{"ground", "shadow", "object", "particle", "icon", "bar", "text"}));
}

}  // namespace
}  // namespace qlm::app

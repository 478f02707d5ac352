// Cost of one World::tick with a crowd of objects and projectiles, at a load and at twice the
// load. The hit tests look only at the squares around each projectile, so with the crowd equally
// dense (a map that grows with the load) the cost should grow with the load and not with its
// square. The same-map runs show what a denser crowd adds: more hits, more candidates per shot.

#include <benchmark/benchmark.h>

#include <cmath>
#include <optional>
#include <random>

#include "counted_loop.hpp"
#include "data/definitions.hpp"
#include "ratio_reporter.hpp"
#include "world/world.hpp"

namespace qlm::world {
namespace {

constexpr int32_t kBaseMapSide = 128;  // for a load of 1000
constexpr uint16_t kWizard = 0x10, kGoblin = 0x11, kWall = 0x12, kWand = 0x14;

const data::Definitions& definitions() {
  static const data::Definitions defs = [] {
    data::Definitions d;
    (void)data::load_ground_defs(d, R"(<Grounds><Ground type="1" id="Grass"/>
      <Ground type="5" id="Lava"><MinDamage>5</MinDamage><MaxDamage>50</MaxDamage></Ground></Grounds>)");
    (void)data::load_object_defs(d, R"(<Objects>
      <Object type="0x10" id="Wizard"><Player/></Object>
      <Object type="0x11" id="Goblin"><Enemy/><Defense>4</Defense>
        <Projectile id="0"><LifetimeMS>5000</LifetimeMS><Speed>60</Speed><Damage>12</Damage></Projectile>
        <Projectile id="1"><LifetimeMS>5000</LifetimeMS><Speed>50</Speed><Damage>6</Damage><Wavy/></Projectile>
      </Object>
      <Object type="0x12" id="Wall"><Static/><OccupySquare/></Object>
      <Object type="0x14" id="Wand">
        <Projectile id="0"><LifetimeMS>5000</LifetimeMS><Speed>120</Speed><Damage>20</Damage><MultiHit/></Projectile>
      </Object></Objects>)");
    return d;
  }();
  return defs;
}

int32_t side_for(int load) {
  return static_cast<int32_t>(std::lround(kBaseMapSide * std::sqrt(load / 1000.0)));
}

// `load` objects (a tenth of them walls, a few players, the rest enemies) and `load` projectiles,
// half of them the player's, spread over a map of side x side squares.
World crowded_world(int load, int32_t side) {
  const data::Definitions& defs = definitions();
  World world = std::move(World::create(side, side, "Bench", 1)).value();
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x) world.set_tile(x, y, (x * 7 + y) % 50 == 0 ? 5 : 1);
  std::mt19937 random(42);
  std::uniform_real_distribution<float> coordinate(1.f, float(side) - 1.f);
  proto::server::Update update;
  update.new_objects.push_back({kWizard, proto::ObjectStatus{1, float(side) / 2, float(side) / 2, {}}});
  for (int i = 2; i <= load; ++i) {
    const uint16_t type = i % 10 == 0 ? kWall : i % 25 == 0 ? kWizard : kGoblin;
    proto::server::NewObject added{type, proto::ObjectStatus{i, coordinate(random), coordinate(random), {}}};
    added.status.stats.push_back({stat::kHitPoints, 1000});
    added.status.stats.push_back({stat::kDefense, i % 7});
    update.new_objects.push_back(std::move(added));
  }
  world.apply_update(update, defs, 0);
  world.player_id = 1;
  std::uniform_real_distribution<double> angle(-3.14, 3.14);
  for (int i = 0; i < load; ++i) {
    const bool enemy = i % 2 == 0;
    world.add_projectile(LiveProjectile::make(enemy ? 2 : 1, i, enemy ? kGoblin : kWand,
                                              enemy ? i % 4 / 2 : 0, angle(random), 0, coordinate(random),
                                              coordinate(random), 1.0, 30, enemy));
  }
  return world;
}

// Frame after frame of a fight: each iteration is one tick 16 ms after the last, so projectiles
// fly on, strike and leave. Every 150 ticks (2.4 s of play) the crowd is restored, untimed.
void run_frames(benchmark::State& state, int load, int32_t side) {
  constexpr int kTicksPerFight = 150;
  const World prepared = crowded_world(load, side);
  const data::Definitions& defs = definitions();
  size_t events = 0, steps = 0;
  std::optional<World> world;
  int tick = kTicksPerFight;
  bench::CountedLoop counted;
  for (auto _ : state) {
    if (tick == kTicksPerFight) {
      state.PauseTiming();
      counted.pause();
      world.emplace(prepared);
      tick = 0;
      counted.resume();
      state.ResumeTiming();
    }
    steps += world->projectiles.size();
    events += world->tick(16 * ++tick, defs).size();
  }
  state.counters["events"] = benchmark::Counter(double(events), benchmark::Counter::kAvgIterations);
  state.counters["shots"] = benchmark::Counter(double(steps), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * load * 2);
}

void BM_WorldTick(benchmark::State& state) {
  const int load = static_cast<int>(state.range(0));
  run_frames(state, load, side_for(load));
}
BENCHMARK(BM_WorldTick)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_WorldTickSameMap(benchmark::State& state) {
  run_frames(state, static_cast<int>(state.range(0)), kBaseMapSide);
}
BENCHMARK(BM_WorldTickSameMap)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qlm::world

int main(int argc, char** argv) {
  return qlm::bench::run_with_ratios(argc, argv,
                                     {{"BM_WorldTick/2000", "BM_WorldTick/1000",
                                       "one tick at 2000 objects and shots", "at 1000", 2.1}});
}

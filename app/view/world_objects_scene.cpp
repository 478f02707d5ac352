/*
 * Builds fixed worlds in memory and draws them through the normal world view, so tests get
 * repeatable scenes. make_object_scenery places a small cast by hand, while make_crowd scatters a
 * chosen number of objects, shots and particles with a seeded generator. Both start from
 * empty_map, put the player at id 1 and return an ObjectScenery, which draw_scene_frame then reads
 * with the camera on that player.
 */
#include "view/world_objects_scene.hpp"

#include <array>
#include <cmath>
#include <set>
#include <utility>

#include "view/camera.hpp"
#include "view/world_view.hpp"
#include "world/random.hpp"

namespace qlm::app::testing {
namespace {

// An id the definitions don't know gives type 0 instead of stopping the scene.
uint16_t type_of(const data::Definitions& defs, std::string_view id) { return defs.object_type(id).value_or(0); }

// The target equals the position, so the object has nowhere to walk to. It is stored before
// move_object, which is given just the id; an id used twice replaces the earlier object.
void add_object(world::World& w, const data::Definitions& defs, uint32_t id, uint16_t type, double x,
                double y, world::StatTable stats = {}) {
  world::WorldObject o;
  o.id = id;
  o.type = type;
  o.x = o.target_x = x;
  o.y = o.target_y = y;
  o.stats = std::move(stats);
  w.objects[id] = std::move(o);
  w.move_object(id, x, y, defs);
}

// The neighbour code of a joined wall at (x, y) among `walls`: bytes −y, +x, +y, −x.
int32_t neighbour_code(const std::set<std::pair<int, int>>& walls, int x, int y) {
  // 1 stands for a wall on that side, 2 for none. Wall (10, 8) in a row with (9, 8) and (11, 8)
  // gives 0x02010201.
  auto side = [&](int dx, int dy) { return walls.count({x + dx, y + dy}) ? 1u : 2u; };
  return static_cast<int32_t>(side(0, -1) << 24 | side(1, 0) << 16 | side(0, 1) << 8 | side(-1, 0));
}

// id is taken by reference and moves on with each wall, so calls in a row never reuse one.
void add_joined(world::World& w, const data::Definitions& defs, uint32_t& id, uint16_t type,
                const std::set<std::pair<int, int>>& walls) {
  for (const auto& [x, y] : walls) {
    add_object(w, defs, id++, type, x + 0.5, y + 0.5, {{41, neighbour_code(walls, x, y)}});
  }
}

world::LiveProjectile shot(uint32_t owner, uint16_t owner_type, int32_t bullet, double angle, double x, double y) {
  world::LiveProjectile p = world::LiveProjectile::make(static_cast<int32_t>(owner), bullet, owner_type, 0, angle, 0,
                                                        x, y, 1, 10, true);
  p.current_x = x;
  p.current_y = y;
  return p;
}

world::World empty_map(int32_t side) {
  world::World w = world::World::create(side, side, "Scene", 7).value();
  for (int32_t y = 0; y < side; ++y) {
    // Blocks of 4 by 4 tiles alternate: tile (5, 2) gives 1 + 0 and type 1, tile (5, 6) gives 1 +
    // 1 and type 0.
    for (int32_t x = 0; x < side; ++x) w.set_tile(x, y, (x / 4 + y / 4) % 2);
  }
  return w;
}

}  // namespace

// The pixel test relies on values set here: the player at (12.5, 12.5) with 80 of 100 hit points
// and the slime at (10.5, 14.5) with 15. Stat 0 holds the maximum and stat 1 the current points.
ObjectScenery make_object_scenery(const data::Definitions& defs) {
  ObjectScenery s{empty_map(24), {}, {}, {}};
  world::World& w = s.world;
  const uint16_t wizard = type_of(defs, "Wizard"), knight = type_of(defs, "Knight");
  const uint16_t slime = type_of(defs, "Green Slime"), archer = type_of(defs, "Skeleton Archer");
  const uint16_t boss = type_of(defs, "Goblin Warlord");
  const uint64_t slowed_bleeding = world::condition_bit(world::ConditionEffect::Slowed) |
                                   world::condition_bit(world::ConditionEffect::Bleeding) |
                                   world::condition_bit(world::ConditionEffect::Weak);

  add_object(w, defs, 1, wizard, 12.5, 12.5, {{0, 100}, {1, 80}, {31, std::string("Me")}});
  w.player_id = 1;
  add_object(w, defs, 2, knight, 14.5, 13.2,
             {{0, 100}, {1, 40}, {30, 30}, {31, std::string("Aldric")}, {62, std::string("Hollow")}});
  add_object(w, defs, 3, slime, 10.5, 14.5, {{0, 100}, {1, 15}});
  // The stat is a 32-bit value, so just the low half of the condition mask goes in.
  add_object(w, defs, 4, archer, 10.8, 10.8,
             {{0, 100}, {1, 70}, {29, static_cast<int32_t>(slowed_bleeding & 0xFFFFFFFF)}});
  add_object(w, defs, 5, boss, 13.5, 15.8, {{0, 1000}, {1, 700}});

  // Starting at 100 keeps the walls clear of ids 1 to 5 above.
  uint32_t id = 100;
  for (auto [x, y] : {std::pair{16, 10}, {16, 11}, {17, 11}}) add_object(w, defs, id++, type_of(defs, "Stone Wall"), x + 0.5, y + 0.5);
  add_joined(w, defs, id, type_of(defs, "Keep Wall"), {{9, 8}, {10, 8}, {11, 8}, {12, 8}, {13, 8}, {13, 7}, {13, 9}});
  add_joined(w, defs, id, type_of(defs, "Cave Wall"), {{6, 14}, {7, 14}, {7, 15}, {6, 16}, {7, 16}, {8, 16}});

  w.projectiles.push_back(shot(3, slime, 1, 0.3, 11.6, 14.2));
  w.projectiles.push_back(shot(3, slime, 2, -0.5, 11.2, 13.6));
  w.projectiles.push_back(shot(4, archer, 3, 0.8, 11.7, 11.6));
  w.projectiles.push_back(shot(4, archer, 4, 0.9, 12.2, 12.0));

  // Six columns by four rows around the boss, with height rising from 0.4 to 1.55 and remaining
  // life from 300 to 875, so the particles differ in age.
  for (int i = 0; i < 24; ++i) {
    EffectParticle p;
    p.kind = i % 3 == 0 ? 1 : 0;
    p.x = 13.5 + 0.08 * (i % 6) - 0.2;
    p.y = 15.8 + 0.07 * (i / 6) - 0.2;
    p.z = 0.4 + 0.05 * i;
    p.size = 60 + 10 * (i % 4);
    p.colour = i % 2 ? 0xFF7A1A : 0xFFD040;
    p.life = 1000;
    p.remaining = 300 + 25 * i;
    s.effects.particles.push_back(p);
  }
  s.floating_texts.push_back(FloatingText{"-25", 3, 0xFF0000, -300, 1000});
  s.floating_texts.push_back(FloatingText{"Level up!", 1, 0x30FF30, 0, 1000});
  s.speech_balloons.push_back(
      SpeechBalloon{"Hello there, traveller! Welcome to the hollow.", 2, 0xFFFFFF, 0x303030, 0x000000, 0, 5000});
  return s;
}

ObjectScenery make_crowd(const data::Definitions& defs, uint32_t objects, uint32_t shots, uint32_t particles) {
  ObjectScenery s{empty_map(64), {}, {}, {}};
  world::World& w = s.world;
  const std::array<uint16_t, 4> monsters{type_of(defs, "Green Slime"), type_of(defs, "Skeleton Archer"),
                                         type_of(defs, "Cave Bat"), type_of(defs, "Goblin Raider")};
  const uint16_t stone = type_of(defs, "Stone Wall"), keep = type_of(defs, "Keep Wall"), cave = type_of(defs, "Cave Wall");
  add_object(w, defs, 1, type_of(defs, "Wizard"), 32.5, 32.5, {{0, 100}, {1, 100}, {31, std::string("Me")}});
  w.player_id = 1;
  // The fixed start value makes the crowd repeat from run to run. All draws share this state, so
  // one more or one fewer shifts everything placed after it.
  uint32_t state = 12345;
  auto next = [&state] { return world::xorshift_draw(state); };
  for (uint32_t i = 0; i < objects; ++i) {
    const double x = 17 + 30 * next(), y = 17 + 30 * next();
    const uint32_t id = 10 + i;
    // Of each ten objects three are walls, moved to the centre of their tile (20.73 becomes 20.5),
    // and seven are monsters at the drawn point.
    switch (i % 10) {
      case 0: add_object(w, defs, id, stone, std::floor(x) + 0.5, std::floor(y) + 0.5); break;
      // The neighbour codes are fixed, whatever stands around: this one joins at -y and +y, the
      // next at +x and +y.
      case 1: add_object(w, defs, id, keep, std::floor(x) + 0.5, std::floor(y) + 0.5, {{41, 0x01020102}}); break;
      case 2: add_object(w, defs, id, cave, std::floor(x) + 0.5, std::floor(y) + 0.5, {{41, 0x02010102}}); break;
      default:
        // Hit points run with i, so a large crowd shows bars of each colour.
        add_object(w, defs, id, monsters[i % 4], x, y, {{0, 100}, {1, static_cast<int32_t>(i % 100)}});
        break;
    }
  }
  for (uint32_t i = 0; i < shots; ++i) {
    w.projectiles.push_back(shot(10 + 3, monsters[0], static_cast<int32_t>(i), next() * 6, 17 + 30 * next(),
                                 17 + 30 * next()));
  }
  for (uint32_t i = 0; i < particles; ++i) {
    EffectParticle p;
    p.kind = i % 2;
    p.x = 17 + 30 * next();
    p.y = 17 + 30 * next();
    p.z = next();
    p.size = 80;
    p.colour = 0xFF8040;
    p.life = 1000;
    p.remaining = 500;
    s.effects.particles.push_back(p);
  }
  return s;
}

// The scenery must hold its player, as the pointer is used unchecked. The camera arguments match
// those the pixel test passes to frame_camera, so changing them here moves the picture away from
// its sample points.
void draw_scene_frame(Graphics& graphics, GroundTileCache& caches, const ObjectScenery& scenery,
                      uint32_t width, uint32_t height, int32_t now) {
  const world::WorldObject& me = *scenery.world.player();
  const ViewParams view{.camera = frame_camera(width, height, 1.0, true, 0.0, me.x, me.y),
                        .sprites = graphics.sprites,
                        .definitions = graphics.definitions,
                        .world = scenery.world,
                        .effects = scenery.effects,
                        .floating_texts = scenery.floating_texts,
                        .speech_balloons = scenery.speech_balloons,
                        .now = now};
  draw_world_view(view, graphics, caches);
}

}  // namespace qlm::app::testing

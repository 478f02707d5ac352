/*
 * Draws one world object as a sprite and returns the point above it, top centre, or none when
 * nothing stands there to label. A picture is chosen from the object's look, stats and motion,
 * redrawn at its size with its dyes, then placed on screen with sink, tint and opacity. Two levels
 * of reuse sit in front of that work for objects that stand still: the chosen picture with its
 * redraw, and inside it the finished placement. Both are checked against the inputs they were made
 * from, so anything new that affects the drawing has to join those inputs or switch the reuse off.
 * The lookups in the scene are a further, optional shortcut.
 */
#include "view/object_draw.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "base/numbers.hpp"
#include "gfx/lookups.hpp"
#include "gfx/redraw.hpp"
#include "view/ground_tiles.hpp"

namespace qlm::app {
namespace {

using world::ConditionEffect;
using world::has_condition;

constexpr double kPi = std::numbers::pi;
// Length of an attack in the units of `now`; both the test for attacking and the choice of attack
// frame use it, so the frames fill exactly the time the object counts as attacking.
constexpr int32_t kAttackMs = 300;

// Directions in order of preference, per sector of the relative facing angle.
constexpr std::array<std::array<Facing, 3>, 8> kSectorDirections{{
    {Facing::Left, Facing::Up, Facing::Down},
    {Facing::Up, Facing::Left, Facing::Down},
    {Facing::Up, Facing::Right, Facing::Down},
    {Facing::Right, Facing::Up, Facing::Down},
    {Facing::Right, Facing::Down, Facing::Down},
    {Facing::Down, Facing::Right, Facing::Right},
    {Facing::Down, Facing::Left, Facing::Left},
    {Facing::Left, Facing::Down, Facing::Down},
}};

// False for every object while the world has no player id yet.
bool is_own(const world::World& world, const world::WorldObject& object) {
  return world.player_id && *world.player_id == object.id;
}

// The definition of the object type a stat names; type numbers are 16-bit, so a value outside
// 1 to 65535 names none (rather than the type of its low bits).
const data::ObjectDef* named_type(const data::Definitions& defs, int32_t value) {
  return value >= 1 && value <= 0xFFFF ? defs.object(static_cast<uint16_t>(value)) : nullptr;
}

// Where the chosen picture comes from and how it is drawn.
struct Picture {
  // In sheet pixels; for a double-wide attack it spans two neighbouring cells.
  SheetRegion region;
  std::optional<SheetRegion> mask;  // animated characters
  std::optional<Dyes> ware_dyes;    // a merchant's ware
  bool mirrored = false;
  bool double_wide = false;
};

// The pointer leads into the sprites' own table, so it must not outlive the entry there.
const AnimatedSheet* find_animated_sheet(const Sprites& sprites, const data::TextureRef& texture) {
  const auto it = sprites.animated.find(texture.cell.file);
  return it == sprites.animated.end() ? nullptr : &it->second;
}

// With lookups, a small table indexed by the texture's address saves the search by file. Two
// textures may share a slot: the full address is compared, so the later one replaces the earlier
// and costs a search, not a wrong sheet. A texture without a sheet is remembered too, as null.
const AnimatedSheet* animated_sheet(const ObjectScene& scene, const data::TextureRef& texture) {
  if (!scene.lookups) return find_animated_sheet(scene.view.sprites, texture);
  auto& sheets = scene.lookups->sheets;
  const uintptr_t slot = reinterpret_cast<uintptr_t>(&texture) / alignof(data::TextureRef);
  PassLookups::Sheet& entry = sheets[slot % sheets.size()];
  if (entry.texture != &texture) entry = {&texture, find_animated_sheet(scene.view.sprites, texture)};
  return entry.sheet;
}

// `held`, when given, takes the redraw cache's answer.
RedrawnSprite redrawn_picture(const ObjectScene& scene, SheetRegion region, bool mirrored, int32_t size,
                              const std::optional<Dyes>& dyes, HeldRedraw* held = nullptr) {
  auto redraw = [&] {
    return redraw_texture(scene.redraw, scene.view.sprites, scene.renderer, region, mirrored, size, dyes, false,
                          held);
  };
  // A caller that wants `held` filled must reach the redraw cache itself: an answer from the pass
  // table would leave `held` untouched.
  if (!scene.lookups || held) return redraw();
  auto& redrawn = scene.lookups->redrawn;
  // This sum picks just the slot and may collide or wrap freely; the whole request is compared
  // below before a sprite is reused.
  const uint32_t slot = region.x * 7u + region.y * 13u + region.sheet + static_cast<uint32_t>(size) + mirrored;
  PassLookups::Redrawn& entry = redrawn[slot % redrawn.size()];
  const RedrawKey request{region, mirrored, size, dyes, false};
  if (!entry.filled || !(entry.request == request)) entry = {true, request, redraw()};
  return entry.sprite;
}

bool is_attacking(const ViewParams& view, const world::WorldObject& object) {
  // Widened to 64 bits so that adding to a late attack time cannot overflow. An attack at 1000
  // lasts through 1299 and is over at 1300.
  return int64_t{view.now} < int64_t{object.attack_time} + kAttackMs;
}

// The frame of an animated character, or none when nothing can be drawn.
std::optional<Picture> character_frame(const ObjectScene& scene, const world::WorldObject& object,
                                       const data::ObjectDef& def, const SpriteFacts& facts,
                                       const data::TextureRef& texture) {
  const ViewParams& view = scene.view;
  const Sprites& sprites = view.sprites;
  const AnimatedSheet* found = animated_sheet(scene, texture);
  if (!found) return std::nullopt;
  const AnimatedSheet& sheet = *found;
  // A negative index turns into a huge unsigned one here and is then refused by the check against
  // the sheet's count.
  const auto character = static_cast<uint32_t>(texture.cell.index);
  // A sheet without a whole block per row cannot be indexed: draw nothing.
  if (sheet.cols == 0 || character >= sheet.count) return std::nullopt;

  const bool attacking = is_attacking(view, object);
  // While attacking, a character looks where it attacks, unless its definition opts out.
  const double facing = attacking && !def.dont_face_attacks ? object.attack_angle : object.facing;
  // A sheet with zero cell height divides by 1 instead of 0; zero rows are later treated as one.
  const uint32_t rows = sheet.block_h / std::max(sheet.h, 1u);
  const std::optional<FacingRow> dir =
      facing_row(facing_sector(world::fold_angle(facing - view.camera.angle)), rows, sheet.dir);
  if (!dir || dir->row >= std::max(rows, 1u)) return std::nullopt;

  // Characters fill the sheet in blocks, left to right and then down: with 3 blocks to a row,
  // character 7 is in block column 1, block row 2.
  const uint32_t bx = (character % sheet.cols) * sheet.block_w, by = (character / sheet.cols) * sheet.block_h;
  auto frame = [&](uint32_t column) {
    return SheetRegion{static_cast<uint16_t>(sheet.sheet), static_cast<uint16_t>(bx + column * sheet.w),
                       static_cast<uint16_t>(by + dir->row * sheet.h), static_cast<uint16_t>(sheet.w),
                       static_cast<uint16_t>(sheet.h)};
  };
  auto blank = [&](uint32_t column) { return region_is_blank(sprites.sheets, frame(column)); };
  auto mask_at = [&](uint32_t column) {
    return animated_mask_region(sheet, character, dir->row, column);
  };

  Picture picture;
  picture.mirrored = dir->mirrored;
  if (attacking) {
    // Columns 4 and 5 are the attack frames. Blank ones are squeezed out, so a character with one
    // attack frame shows it for the whole attack, and one with none falls through to the walking
    // or standing frame.
    std::array<uint32_t, 2> kept{};
    uint32_t n = 0;
    for (uint32_t column : {4u, 5u}) {
      if (!blank(column)) kept[n++] = column;
    }
    if (n > 0) {
      // With both frames present, an elapsed time of 0 to 149 gives column 4 and 150 to 299 gives
      // column 5.
      const uint32_t column = kept[attack_frame_index(base::wrap_sub(view.now, object.attack_time), n)];
      picture.region = frame(column);
      picture.mask = mask_at(column);
      // Column 6 is the right half of a wide frame 5 when it has pixels. The mask has to widen
      // along with the region so that the dyes still line up.
      if (column == 5 && !blank(6)) {
        picture.double_wide = true;
        picture.region.w = static_cast<uint16_t>(picture.region.w + sheet.w);
        if (picture.mask) picture.mask->w = static_cast<uint16_t>(picture.mask->w + sheet.w);
      }
      return picture;
    }
  }
  uint32_t column = 0;
  if (object.moving) {
    int32_t period = 0;
    if (def.object_class == data::ObjectClass::Player) {
      // The player's own object has its real speed; for others it is estimated from the speed
      // stat, where that is known, and their conditions.
      const double speed =
          is_own(view.world, object)
              ? object.speed
              : other_player_speed(facts.has(kSpeedStat) ? object.stat_int(world::stat::kSpeed) : std::nullopt,
                                   facts.conditions);
      period = player_walk_period(speed);
    } else {
      period = object_walk_period(object.speed);
    }
    // The position within the walk cycle, from 0 up to but not including 1. Both period functions
    // return at least 100, so the division is sound, and the Euclidean remainder keeps a negative
    // clock in range.
    const double t = static_cast<double>(base::euclid_rem(view.now, period)) / period;
    if (t < 0.5) {
      column = 1;
    } else if (!blank(2)) {
      // The second half of the cycle uses the second step if the sheet has one. Without it, front
      // and back views flip the first step to swap legs, while side views fall back to the
      // standing column 0.
      column = 2;
    } else if (dir->front_or_back) {
      const auto step = animated_frame1_region(sheet, character, dir->row);
      if (!step) return std::nullopt;
      picture.region = *step;
      picture.mask = mask_at(1);
      // The flip is toggled, not set, so it builds on whatever mirroring the row already asked
      // for.
      picture.mirrored = !picture.mirrored;
      return picture;
    }
  }
  picture.region = frame(column);
  picture.mask = mask_at(column);
  return picture;
}

// The look, the texture and the frame.
std::optional<Picture> choose_picture(const ObjectScene& scene, const world::WorldObject& object,
                                      const data::ObjectDef& def, const SpriteFacts& facts) {
  const ViewParams& view = scene.view;
  const data::Definitions& defs = view.definitions;
  const auto id = static_cast<int32_t>(object.id);

  // A skin replaces just the look: the class, the walking rules and the animations below still
  // come from `def`. A skin number that names no type leaves the object's own look.
  const data::ObjectDef* look = &def;
  if (facts.has(kSkinStat)) {
    if (const auto skin = object.stat_int(world::stat::kSkin)) {
      if (const data::ObjectDef* skin_def = named_type(defs, *skin)) look = skin_def;
    }
  }
  const data::TextureRef* texture = &look->texture;
  if (facts.has(kAltTextureStat)) {
    // Zero means no alternative, and a number the texture has no alternative for keeps the texture
    // as it was.
    if (const auto alt = object.stat_int(world::stat::kAltTexture); alt && *alt != 0) {
      if (const data::TextureRef* alternative = texture->alternative(*alt)) texture = alternative;
    }
  }
  const data::TextureRef& resolved = texture->resolve(id);

  // A merchant is shown as the thing it sells, with that thing's dyes. If the ware is known but
  // has no region, nothing is drawn; if the ware names no type, the merchant's own look is used.
  if (def.object_class == data::ObjectClass::Merchant && facts.has(kMerchandiseStat)) {
    if (const auto ware = object.stat_int(world::stat::kMerchandise)) {
      if (const data::ObjectDef* ware_def = named_type(defs, *ware)) {
        const auto region = texture_region(view.sprites, ware_def->texture, id);
        if (!region) return std::nullopt;
        return Picture{*region, std::nullopt, object_dyes(view.sprites, *ware_def), false, false};
      }
    }
  }
  if (resolved.kind == data::TextureKind::AnimatedTexture) return character_frame(scene, object, def, facts, resolved);

  const data::TextureRef* shown = &resolved;
  const world::ObjectAnimation& animation = object.animation;
  // The animation's indices are checked against this definition before use, since they are kept on
  // the object and not in the definition; out of range, the plain texture is shown.
  if (animation.shown && animation.shown_animation < def.animations.size() &&
      animation.shown_frame < def.animations[animation.shown_animation].frames.size()) {
    shown = &def.animations[animation.shown_animation].frames[animation.shown_frame].texture.resolve(id);
  }
  const auto region = texture_region(view.sprites, *shown, id);
  if (!region) return std::nullopt;
  return Picture{*region, std::nullopt, std::nullopt, false, false};
}

// Flat on the object's square, straight from the sheet.
void draw_on_ground(const ObjectScene& scene, const world::WorldObject& object, SheetRegion region) {
  const auto rect = sheet_atlas_rect(scene.view.sprites.sheets, region);
  if (!rect) return;
  const ViewCamera& camera = scene.view.camera;
  const double x0 = std::floor(object.x), y0 = std::floor(object.y);
  const ScreenPoint c00 = world_to_screen(camera, x0, y0), c10 = world_to_screen(camera, x0 + 1, y0),
                    c01 = world_to_screen(camera, x0, y0 + 1);
  // The quad is an origin and two edge vectors, so three projected corners are enough and the
  // picture turns with the camera. An object at (3.7, 5.2) uses the corners (3, 5), (4, 5) and (3,
  // 6).
  const render::QuadTransform quad{
      {static_cast<float>(c00.x), static_cast<float>(c00.y)},
      {static_cast<float>(c10.x - c00.x), static_cast<float>(c10.y - c00.y), static_cast<float>(c01.x - c00.x),
       static_cast<float>(c01.y - c00.y)}};
  scene.renderer.push_sprite(*rect, {0, 0, 1, 1}, quad, render::ColourTransform{}, render::SpriteFilter::None);
}

// How many pixels of the drawn picture the ground swallows.
float sink_depth(const ObjectScene& scene, const world::WorldObject& object, const data::ObjectDef& def,
                 float height) {
  if (def.flying) return 0;
  const ViewParams& view = scene.view;
  const int32_t col = base::sat_i32(object.x), row = base::sat_i32(object.y);
  // Most squares sink nothing: one already built so needs no search of the definition's children.
  sync_ground_tile_cache(scene.ground_tiles, view.world);
  // This must come before the index is taken: a position outside the map has no entry among the
  // tiles.
  if (!view.world.square_exists(col, row)) return 0;
  const StoredGroundTile& stored = scene.ground_tiles.tiles[view.world.square_index(col, row)];
  if (stored.state == GroundTileState::Empty || (stored.state == GroundTileState::Built && stored.sink == 0)) {
    return 0;
  }
  if (def.element.has_child("ProtectFromSink")) return 0;
  // Reached for squares that do sink, or whose tile is not built yet and so has no known sink.
  const GroundTile tile = ground_tile_cache(scene.ground_tiles, view.world, view.definitions.grounds, view.sprites,
                                            scene.renderer, col, row);
  if (tile.state == GroundTileState::Empty) return 0;
  // Capped at the picture's height, so the part left to draw is never negative.
  return std::min(static_cast<float>(tile.sink), height);
}

// The chosen picture drawn where the object stands, sunk into the ground, tinted and faded.
// `memo`, when given, is where the last frame drew it and from what: drawn the same while it holds,
// and kept for the next frame when nothing in it moves with time.
std::optional<Anchor> place_sprite(const ObjectScene& scene, const world::WorldObject& object,
                                   const data::ObjectDef& def, const SpriteFacts& facts, const RedrawnSprite& sprite,
                                   const PictureChoice& picture, float opacity, KeptPlacement* memo) {
  // A zero height would divide by zero when the sunk fraction is worked out.
  if (!sprite.found || sprite.height == 0) return std::nullopt;
  const ViewParams& view = scene.view;
  const Pulse* pulse = view.effects.pulse_colour(object.id);
  // Blinking starts strictly below a fifth of the maximum: with 700 maximum hit points, at 139 but
  // not at 140.
  const bool blinking = def.player && facts.has_hit_points && facts.has_max_hit_points &&
                        facts.hit_points < facts.max_hit_points * 0.2;
  // Both effects change with the clock, so a stored colour would freeze them. The memo is also
  // marked invalid, so that no older placement comes back once the effect ends.
  if (memo && (pulse || blinking)) {
    memo->valid = false;
    memo = nullptr;
  }
  // The count of changed squares is included because the sink depth depends on the ground.
  // Conditions are absent: they come from the object's stats, and draw_object invalidates the memo
  // when the object's revision or picture inputs change.
  PlacementInputs where;
  if (memo) {
    where = {object.x, object.y, view.camera, opacity, view.world.changed_squares.size()};
    if (memo->valid && memo->inputs == where) {
      scene.renderer.push_sprite(memo->rect, {0, 0, 1, memo->kept}, memo->quad, memo->colour, memo->filter);
      return memo->anchor;
    }
  }
  const ViewCamera& camera = view.camera;
  // Sprites are sized for a tile of 50, where this scale is 1.
  const auto k = static_cast<float>(camera.tile_size / 50);
  const ScreenPoint at = world_to_screen(camera, object.x, object.y, def.z);
  const auto w = static_cast<float>(sprite.width), h = static_cast<float>(sprite.height);
  const float d = sink_depth(scene, object, def, h);
  float shift = 0;
  // A wide frame has its extra cell on one side, so centring the whole picture would push the body
  // the other way. The shift offsets this, with its sign turned when mirrored: a width of 64 at
  // scale 1 moves by 10.
  if (picture.double_wide) shift = (w - 24) * 0.5f * k * 0.5f * (picture.mirrored ? -1.0f : 1.0f);
  // The offset and the screen point are rounded separately, so the offset does not change by a
  // pixel as the object moves through fractions.
  const float left = std::round(shift - w * k / 2) + static_cast<float>(std::round(at.x));
  const float top = std::round(d * k - h * k) + static_cast<float>(std::round(at.y));
  // The share of the picture above ground. At height 40 and depth 10 it is 0.75: the top three
  // quarters are sampled into a quad 30 high at scale 1, whose foot stays at the object's point.
  const float kept = 1 - d / h;
  const render::QuadTransform quad{{left, top}, {w * k, 0, 0, h * k * kept}};

  render::ColourTransform colour;
  // A colour pulse: the object glows toward the colour and back once per period.
  if (pulse) {
    // A period of zero or less becomes 1, which keeps the remainder defined.
    const int32_t period = std::max(pulse->period, 1);
    const double phase =
        static_cast<double>(base::euclid_rem(base::wrap_sub(view.now, pulse->start), period)) / period;
    // Half a sine wave: 0 at both ends of the period and 0.5 in the middle, where half the
    // picture's colour gives way to the pulse colour.
    const auto q = static_cast<float>(std::sin(phase * kPi) * 0.5);
    colour.mul = {1 - q, 1 - q, 1 - q, 1};
    const std::array<float, 4> glow = render::colour_rgba(pulse->colour);
    colour.add = {glow[0] * q, glow[1] * q, glow[2] * q};
  }
  render::SpriteFilter filter = render::SpriteFilter::None;
  const uint64_t conditions = facts.conditions;
  if (def.player) {
    if (blinking) {
      // The strength moves in steps of a tenth, up to about 0.5, and is added on top of a pulse
      // that may be running at the same time.
      const auto p = static_cast<float>(std::floor(std::abs(std::sin(view.now / 200.0)) * 10) / 10 * 128 / 255);
      colour.add[0] += p;
      colour.add[1] -= p;
      colour.add[2] -= p;
    }
    // One filter can be set, so the grey conditions take precedence over the red of Curse.
    if (has_condition(conditions, ConditionEffect::Petrify) || has_condition(conditions, ConditionEffect::Paused) ||
        has_condition(conditions, ConditionEffect::Stasis)) {
      filter = render::SpriteFilter::Grey;
    } else if (has_condition(conditions, ConditionEffect::Curse)) {
      filter = render::SpriteFilter::Red;
    }
    // The memo's inputs were taken before this factor, so next frame's opacity from the caller
    // compares equal; the faded value is kept in the colour.
    if (has_condition(conditions, ConditionEffect::Invisible)) opacity *= 0.4f;
  } else if (has_condition(conditions, ConditionEffect::Stasis)) {
    filter = render::SpriteFilter::Grey;
  }
  colour.mul[3] = opacity;

  scene.renderer.push_sprite(sprite.rect, {0, 0, 1, kept}, quad, colour, filter);
  const Anchor anchor{left + w * k / 2, top};
  if (memo) *memo = {true, where, sprite.rect, kept, quad, colour, filter, anchor};
  return anchor;
}

}  // namespace

// Other players and owned objects are faded by separate settings. An owned object is fully opaque
// if its owner is this player; while no player id is known, it takes the pet opacity.
float sprite_opacity(const ViewParams& view, const data::ObjectDef& def, const SpriteFacts& facts) {
  if (def.player && !facts.own) return view.player_opacity;
  if (!facts.has_owner) return 1;
  const std::optional<uint32_t>& player = view.world.player_id;
  return player && static_cast<uint32_t>(facts.owner) == *player ? 1.0f : view.pet_opacity;
}

uint32_t facing_sector(double relative_angle) {
  // Eighths of a turn, shifted so that -pi falls in sector 0, 0 in sector 4 and pi/2 in sector 6;
  // pi gives 8, which the mask wraps back to 0.
  const double v = relative_angle / (kPi / 4) + 4;
  // Written as a negated test so that NaN also lands here; converting it or a value outside the
  // 32-bit range would be undefined.
  if (!(v > -2147483649.0 && v < 2147483648.0)) return 0;
  return static_cast<uint32_t>(static_cast<int32_t>(v)) & 7;
}

// Takes the first preferred direction whose row the sheet has. In a one-row sheet that is not
// down-first, sector 1 asks for Up in row 2, fails, and gets Left: row 0, mirrored.
std::optional<FacingRow> facing_row(uint32_t sector, uint32_t rows, assets::Dir layout) {
  const bool down_layout = layout == assets::Dir::down;
  // Every sector lists Down and a side, and one of these is row 0 in either layout, so the search
  // finds a row even in a one-row sheet. A change to the table has to keep that.
  for (Facing facing : kSectorDirections[sector & 7]) {
    FacingRow row;
    switch (facing) {
      case Facing::Right:
      case Facing::Left:
        row.row = down_layout ? 1 : 0;
        row.mirrored = facing == Facing::Left;
        break;
      case Facing::Down:
        row.row = down_layout ? 0 : 1;
        row.front_or_back = true;
        break;
      case Facing::Up:
        row.row = 2;
        row.front_or_back = true;
        break;
    }
    if (row.row < std::max(rows, 1u)) return row;
  }
  return std::nullopt;
}

int32_t player_walk_period(double speed) {
  // Faster means shorter: a speed of 0.004 gives about 875. The small floor avoids dividing by
  // zero, and a standing speed ends at the upper limit of 2000.
  return std::clamp(base::sat_i32(3.5 / std::max(speed, 0.000001)), 100, 2000);
}

double other_player_speed(std::optional<int32_t> speed_stat, uint64_t conditions) {
  // Slowed overrides both the stat and the speed-ups.
  if (has_condition(conditions, ConditionEffect::Slowed)) return 0.004;
  constexpr double kSpan = 0.0096 - 0.004;
  // Linear in the stat: 0 gives 0.004 and 75 gives 0.0096. Holding both speed-up conditions still
  // multiplies just once.
  double v = speed_stat ? 0.004 + *speed_stat / 75.0 * kSpan : 0.004;
  if (has_condition(conditions, ConditionEffect::Speedy) || has_condition(conditions, ConditionEffect::NinjaSpeedy)) {
    v *= 1.35;
  }
  return v;
}

int32_t object_walk_period(double speed) {
  // The integer division rounds down to whole steps of 400, and one step is added so the period is
  // never zero: a speed of 0.001 gives 500, one step, and so 800.
  const int32_t steps = base::sat_i32(std::min(0.5 / std::max(speed, 0.000001), 1000000.0)) / 400;
  return steps * 400 + 400;
}

// Needs `kept` of at least 1, as `kept - 1` would wrap at 0. Elapsed 200 with two frames gives a
// phase of 0.67 and index 1.
uint32_t attack_frame_index(int32_t elapsed, uint32_t kept) {
  const double phase = std::min(static_cast<double>(base::euclid_rem(elapsed, kAttackMs)) / kAttackMs, 0.99999);
  return std::min(static_cast<uint32_t>(std::floor(kept * phase)), kept - 1);
}

// Derived from the id alone, so an object keeps the same cell, from 0 to 238, from frame to frame.
// The unsigned product wraps by design.
uint32_t hallucination_cell(uint32_t object_id) { return ((object_id * 0x9E3779B1u) >> 8) % 239; }

std::optional<Anchor> draw_object(const ObjectScene& scene, const world::WorldObject& object,
                                  const data::ObjectDef& def) {
  return draw_object(scene, object, def, sprite_facts(scene.view.camera, scene.view.world, object, def));
}

// Order matters here: kept choices are tried first, cleared before a new one is made, and marked
// chosen again once there is a redraw to hold.
std::optional<Anchor> draw_object(const ObjectScene& scene, const world::WorldObject& object,
                                  const data::ObjectDef& def, const SpriteFacts& facts) {
  const ViewParams& view = scene.view;
  float opacity = sprite_opacity(view, def, facts);
  if (opacity <= 0) return std::nullopt;
  // A standing object shows what it showed last frame while all its picture is chosen from holds;
  // its stats hold while its revision does (none is kept for revision 0).
  const bool standing = scene.pictures && object.revision != 0 && !object.moving && !view.hallucinating &&
                        !def.draw_on_ground && !is_attacking(view, object);
  KeptPicture* kept = nullptr;
  PictureInputs inputs;
  if (standing) {
    kept = &scene.pictures->entry(object.id);
    inputs = {view.world.serial,          object.revision,        object.type, object.facing, view.camera.angle,
              object.attack_time,         object.animation.shown, object.animation.shown_animation,
              object.animation.shown_frame};
    if (kept->chosen && kept->inputs == inputs) {
      // Matching inputs are not enough: the redraw cache must still be able to give the sprite, or
      // the picture is chosen afresh.
      if (const std::optional<RedrawnSprite> again = redraw_again(scene.redraw, kept->choice.redrawn)) {
        return place_sprite(scene, object, def, facts, *again, kept->choice, opacity, &kept->placement);
      }
    }
    // Cleared before choosing, so that an early return below leaves nothing stale for the next
    // frame.
    kept->chosen = false;
    kept->placement.valid = false;
  }
  std::optional<Picture> picture = choose_picture(scene, object, def, facts);
  if (!picture) return std::nullopt;
  // Ground pictures skip redraw, dyes and sinking, and give no anchor.
  if (def.draw_on_ground) {
    draw_on_ground(scene, object, picture->region);
    return std::nullopt;
  }

  int32_t size = facts.size;
  std::optional<Dyes> dyes = picture->ware_dyes;
  // Dyes need a mask to say where they apply; a missing stat counts as 0. A ware's dyes, if there
  // are any, take precedence.
  if (!dyes && picture->mask) {
    const auto dye = [&](uint8_t picture_stat, uint8_t type) {
      return facts.has(picture_stat) ? static_cast<uint32_t>(object.stat_int(type).value_or(0)) : 0u;
    };
    dyes = Dyes{*picture->mask, dye(kTexture1Stat, world::stat::kTexture1),
                dye(kTexture2Stat, world::stat::kTexture2)};
  }
  if (view.hallucinating) {
    const auto it = view.sprites.image_sets.find("lofiChar8x8");
    const uint32_t k = hallucination_cell(object.id);
    // Without a usable set or cell, the object keeps its real picture.
    if (it != view.sprites.image_sets.end() && it->second.sheet && it->second.cols != 0 && k < it->second.count) {
      const ImageSet& set = it->second;
      const double old_width = picture->region.w;
      picture->region = image_set_cell(set, k);
      // Scales the replacement toward the old width, at most one and a half times: an old width of
      // 16 over cells of 8 is 2, capped to 1.5, so size 100 becomes 150.
      size = base::sat_i32(std::min(old_width / std::max(set.w, 1u), 1.5) * size);
      picture->mirrored = picture->double_wide = false;
      dyes.reset();
    }
  }

  PictureChoice choice{{}, picture->mirrored, picture->double_wide};
  const RedrawnSprite sprite =
      redrawn_picture(scene, picture->region, picture->mirrored, size, dyes, kept ? &choice.redrawn : nullptr);
  // With no redraw entry to hold there is nothing to ask for next frame, so `chosen` stays false
  // and the placement is not remembered.
  if (!kept || !choice.redrawn.entry) return place_sprite(scene, object, def, facts, sprite, choice, opacity, nullptr);
  kept->chosen = true;
  kept->inputs = inputs;
  kept->choice = choice;
  return place_sprite(scene, object, def, facts, sprite, choice, opacity, &kept->placement);
}

}  // namespace qlm::app

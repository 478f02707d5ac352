/*
 * Draws the object layers of a frame by pushing quads and triangles to the renderer.
 * draw_object_passes first draws the draw-under sprites, then the shadows collected on the same
 * walk, then the other items in the order they were sorted, handing blocks, meshes, models and
 * shots to their own functions. Those functions share the lookups and picture cache that the pass
 * adds to its scene, and the mesh and model drawers also share scratch vectors whose contents last
 * only for one object. Walls, meshes and models take their brightness from lit_shade.
 * draw_particles is a separate step that needs just a camera, a renderer and the particles.
 */
#include "view/object_passes.hpp"

#include <algorithm>
#include <numbers>

#include "base/numbers.hpp"
#include "gfx/image_ops.hpp"
#include "gfx/lookups.hpp"
#include "gfx/redraw.hpp"
#include "view/ground_tiles.hpp"
#include "view/kept_pass_draw.hpp"

namespace qlm::app {
namespace {

// Unit length, since 1 + 9 + 4 over 14 is 1, so lit_shade has to divide by the normal's length
// only.
constexpr Vec3 kLight{0.2672612419124244, 0.8017837257372732, 0.5345224838248488};
constexpr double kDegrees = 0.017453292519943295;
// Multiplies red, green and blue by 0 and leaves alpha at 1. It is used with the white block for
// wall sides that show no picture.
const render::ColourTransform kBlack{{0, 0, 0, 1}, {0, 0, 0}};

render::Point point(ScreenPoint p) { return {static_cast<float>(p.x), static_cast<float>(p.y)}; }
// Twice the signed area of the triangle o, a, b, worked in double to keep the differences of float
// pixels exact enough for a sign test. With y running down the screen, a positive result means the
// points go clockwise, which is how a face turned to the viewer runs. draw_mesh keeps positive
// results only, while draw_model also keeps zero.
double cross(render::Point o, render::Point a, render::Point b) {
  return (double{a.x} - o.x) * (double{b.y} - o.y) - (double{a.y} - o.y) * (double{b.x} - o.x);
}
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3 minus(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Decides which neighbours blacken the touching side of a block in draw_block. A class left out
// here, such as that of a static boulder, leaves the side lit and textured.
bool is_wall_class(data::ObjectClass c) {
  using data::ObjectClass;
  return c == ObjectClass::Wall || c == ObjectClass::ConnectedWall || c == ObjectClass::CaveWall ||
         c == ObjectClass::DoubleWall;
}

// The existence test has to come first, because it keeps squares beyond the map from being turned
// into an index into the known array.
bool known_square(const world::World& world, int32_t x, int32_t y) {
  return world.square_exists(x, y) && world.known[world.square_index(x, y)] != 0;
}

// Goes from texture to sheet region to atlas rectangle. The object's id is passed along so that
// the texture can pick its region by it. An empty result means there is no region or no atlas
// place for it, and the callers each handle that in their own way.
std::optional<render::SpriteRect> picture_of(const Sprites& sprites, const data::TextureRef& texture, uint32_t id) {
  const auto region = texture_region(sprites, texture, static_cast<int32_t>(id));
  if (!region) return std::nullopt;
  return sheet_atlas_rect(sprites.sheets, *region);
}

// Turns a mesh or model point about its object and projects it.
struct Placement {
  const ViewCamera& camera;
  // The object's position and the cosine and sine of its turn, worked out once per object. The
  // turn is about the vertical axis, so z passes through unchanged and heights are taken from the
  // ground, not from the object.
  double ox, oy, cos_t, sin_t;
  Vec3 world(Vec3 p) const { return {ox + p.x * cos_t - p.y * sin_t, oy + p.x * sin_t + p.y * cos_t, p.z}; }
  render::Point screen(Vec3 p) const {
    const Vec3 w = world(p);
    return point(world_to_screen(camera, w.x, w.y, w.z));
  }
};

// The shadow under an upright sprite object, or none when it has none or is not drawn.
std::optional<PendingShadow> shadow_of(const ViewParams& view, const DrawItem& item, float s) {
  // Zero and negative sizes both mean no shadow.
  if (item.def->shadow_size <= 0) return std::nullopt;
  // Uses the opacity of the sprite itself, so a shadow fades along with its object and disappears
  // when the object is hidden.
  const float opacity = sprite_opacity(view, *item.def, item.facts);
  if (opacity <= 0) return std::nullopt;
  const ShadowExtent e = shadow_extent(item.def->shadow_size, item.facts.size, s);
  const float x = item.facts.foot_x, y = item.facts.foot_y;
  // The quad is centred on the foot point. Half extents of 60 by 30 give a quad of 120 by 60 whose
  // origin lies 60 left of the foot and 30 above it.
  return PendingShadow{render::QuadTransform{{x - e.hx, y - e.hy}, {2 * e.hx, 0, 0, 2 * e.hy}},
                       render::colour_rgba(item.def->shadow_color, opacity)};
}

// Draws a wall as one unit cube standing on the square that holds the object: first the sides that
// face the viewer, then the top. The sides hang from the top edges at height 1, straight down the
// screen by one tile size. Without a side picture nothing is drawn at all.
void draw_block(const ObjectScene& scene, const world::WorldObject& object, const data::ObjectDef& def) {
  const ViewParams& view = scene.view;
  const std::optional<render::SpriteRect> side = picture_of(view.sprites, def.texture, object.id);
  if (!side) return;
  std::optional<render::SpriteRect> top = def.top ? picture_of(view.sprites, *def.top, object.id) : std::nullopt;
  // A wall without a top picture of its own, or whose top picture can't be found, wears its side
  // picture on top.
  if (!top) top = side;
  const double x0 = std::floor(object.x), y0 = std::floor(object.y);
  // Saturated, because converting a double outside the range of int32_t is undefined.
  const int32_t sx = base::sat_i32(x0), sy = base::sat_i32(y0);
  const float tile = static_cast<float>(view.camera.tile_size);
  struct Side {
    double x0, y0, x1, y1;
    int32_t dx, dy;
  };
  // Top edges in the order north, east, south, west, each starting where the one before ends. dx
  // and dy lead to the square on the other side of that edge. The test below relies on this
  // direction: at camera angle 0 only the south edge, from x0 + 1 to x0, runs right to left.
  const Side sides[] = {{x0, y0, x0 + 1, y0, 0, -1},
                        {x0 + 1, y0, x0 + 1, y0 + 1, 1, 0},
                        {x0 + 1, y0 + 1, x0, y0 + 1, 0, 1},
                        {x0, y0 + 1, x0, y0, -1, 0}};
  for (const Side& e : sides) {
    const render::Point p0 = point(world_to_screen(view.camera, e.x0, e.y0, 1));
    const render::Point p1 = point(world_to_screen(view.camera, e.x1, e.y1, 1));
    const float ax = p1.x - p0.x, ay = p1.y - p0.y;
    if (!(ax * tile - ay * 0 < 0)) continue;  // A × B with B = (0, T): only edges running right to left
    const render::QuadTransform quad{{p0.x, p0.y}, {ax, ay, 0, tile}};
    // The square may be saturated at the end of the int32_t range, where a plain addition would
    // overflow.
    const int32_t nx = base::wrap_add(sx, e.dx), ny = base::wrap_add(sy, e.dy);
    // An unknown neighbour, or one beyond the map, blackens the side. The occupant is looked up
    // only on known squares, and an occupant type without a definition leaves the side lit.
    bool dark = !known_square(view.world, nx, ny);
    if (!dark) {
      if (const std::optional<uint16_t> neighbour = view.world.occupant_type(nx, ny)) {
        const data::ObjectDef* nd = view.definitions.object(*neighbour);
        dark = nd && is_wall_class(nd->object_class);
      }
    }
    if (dark) {
      scene.renderer.push_sprite(scene.renderer.white, {0, 0, 1, 1}, quad, kBlack, render::SpriteFilter::None);
      continue;
    }
    // The normal is the edge turned by a quarter, (-dy, dx). The south edge (-1, 0) gives (0, -1,
    // 0), which gets no light and stays at 0.75. The west edge (0, -1) gives (1, 0, 0) and about
    // 0.817.
    const float k = lit_shade({-(e.y1 - e.y0), e.x1 - e.x0, 0});
    scene.renderer.push_sprite(*side, {0, 0, 1, 1}, quad, render::ColourTransform{{k, k, k, 1}, {0, 0, 0}},
                               render::SpriteFilter::None);
  }
  const render::Point c00 = point(world_to_screen(view.camera, x0, y0, 1));
  const render::Point c10 = point(world_to_screen(view.camera, x0 + 1, y0, 1));
  const render::Point c01 = point(world_to_screen(view.camera, x0, y0 + 1, 1));
  const float k = lit_shade({0, 0, 1});
  // The top is spanned by the screen vectors from its corner (x0, y0) to the two corners next to
  // it, so it turns with the camera. Its normal points straight up, giving 0.75 + 0.25 × 0.5345,
  // about 0.884.
  scene.renderer.push_sprite(*top, {0, 0, 1, 1},
                             render::QuadTransform{{c00.x, c00.y}, {c10.x - c00.x, c10.y - c00.y, c01.x - c00.x,
                                                                    c01.y - c00.y}},
                             render::ColourTransform{{k, k, k, 1}, {0, 0, 0}}, render::SpriteFilter::None);
}

// Draws the connected mesh that the cache holds for this object and code. All points are placed
// and projected first, then each face is culled, lit, given its texture coordinates and pushed as
// triangles.
void draw_mesh(const ObjectScene& scene, const world::WorldObject& object, const data::ObjectDef& def,
               int32_t code, ConnectedMeshCache& meshes, WorldViewScratch& scratch) {
  const ViewParams& view = scene.view;
  const ConnectedMesh* mesh = meshes.mesh_for(view.sprites, object, def, code);
  if (!mesh) return;
  // Meshes turn in steps of 90 degrees: three quarter turns make 270 degrees, about 4.712 radians.
  const double theta = mesh->quarter_turns * 90 * kDegrees;
  const Placement place{view.camera, object.x, object.y, std::cos(theta), std::sin(theta)};
  const MeshDrawForm& form = mesh->draw;
  // Each point turned and projected once, for all the faces that share it.
  std::vector<Vec3>& world_points = scratch.world_points;
  std::vector<render::Point>& projected = scratch.projected;
  // The scratch vectors keep their capacity from object to object, and the loop below overwrites
  // every element, so nothing needs clearing.
  world_points.resize(form.points.size());
  projected.resize(form.points.size());
  for (size_t i = 0; i < form.points.size(); ++i) {
    const Vec3 w = place.world(form.points[i]);
    world_points[i] = w;
    projected[i] = point(world_to_screen(view.camera, w.x, w.y, w.z));
  }
  std::vector<render::Point>& screen = scratch.screen;
  std::vector<render::Point>& uv = scratch.uv;
  for (const MeshDrawFace& face : form.faces) {
    const render::Point s0 = projected[face.defining[0]], s1 = projected[face.defining[1]],
                        s2 = projected[face.defining[2]];
    // Skips faces turned away and faces seen edge on. Written as a negated test, it skips a NaN
    // result too.
    if (!(cross(s0, s1, s2) > 0)) continue;
    Vec3 n;
    if (face.normal) {
      // A stored normal is in mesh space and has to be turned like the points. The other branch
      // works from points that are already turned, so it must not turn its result again.
      n = {face.normal->x * place.cos_t - face.normal->y * place.sin_t,
           face.normal->x * place.sin_t + face.normal->y * place.cos_t, face.normal->z};
    } else {
      const Vec3 w0 = world_points[face.defining[0]];
      n = cross(minus(world_points[face.defining[1]], w0), minus(world_points[face.defining[2]], w0));
    }
    // The normal isn't of unit length, so the threshold is scaled by that length. (3, 4, 0) has
    // length 5 and q = 2, so both parts count and the diagonal neighbour is checked. With (1, 4,
    // 0) q is about 1.65, so only y counts. A normal pointing straight up gives 0 and 0, and no
    // neighbour is checked.
    const double q = 0.4 * std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    const int ex = n.x > q ? 1 : n.x < -q ? -1 : 0, ey = n.y > q ? 1 : n.y < -q ? -1 : 0;
    const std::optional<render::SpriteRect>& picture = face.top ? mesh->top : mesh->side;
    bool lit = picture.has_value();
    if (lit && (ex != 0 || ey != 0)) {
      // A face looking at an unknown or missing square is drawn black, as is a face whose picture
      // is missing. Both use the white block with a shade of 0.
      lit = known_square(view.world, base::sat_i32(std::floor(object.x + ex)), base::sat_i32(std::floor(object.y + ey)));
    }
    const float k = lit ? lit_shade(n) : 0;
    const std::array<float, 4> colour{k, k, k, 1};
    const render::SpriteRect rect = lit ? *picture : scene.renderer.white;

    screen.resize(face.corner_count);
    // Refilled with zeros for each face, because the vector is reused and a face may list fewer
    // coordinates than it has corners. The corners left over then stay at (0, 0).
    uv.assign(face.corner_count, render::Point{});
    for (uint32_t i = 0; i < face.corner_count; ++i) screen[i] = projected[form.corners[face.first_corner + i]];
    if (face.uv_mode == UvMode::Planar) {
      const float e1x = s1.x - s0.x, e1y = s1.y - s0.y, e2x = s2.x - s0.x, e2y = s2.y - s0.y;
      // This is the cross product found positive by the culling test above, here in float, and it
      // is the divisor below.
      const float det = e1x * e2y - e1y * e2x;
      const auto& r = face.reference_uv;
      for (size_t i = 0; i < screen.size(); ++i) {
        const float dx = screen[i].x - s0.x, dy = screen[i].y - s0.y;
        // Writes the corner as s0 + beta × e1 + gamma × e2 and applies the same weights to the
        // three reference coordinates. With references (0, 0), (1, 0) and (0, 1), the corner at s1
        // gets beta 1 and gamma 0, so (1, 0), and the corner at s0 + e1 + e2 gets (1, 1). Corners
        // outside the triangle are extrapolated.
        const float beta = (dx * e2y - dy * e2x) / det, gamma = (e1x * dy - e1y * dx) / det;
        uv[i] = {static_cast<float>(r[0].u + beta * (r[1].u - r[0].u) + gamma * (r[2].u - r[0].u)),
                 static_cast<float>(r[0].v + beta * (r[1].v - r[0].v) + gamma * (r[2].v - r[0].v))};
      }
    } else {
      for (size_t i = 0; i < uv.size() && i < face.uv_count; ++i) {
        const Uv& c = form.corner_uv[face.first_uv + i];
        uv[i] = {static_cast<float>(c.u), static_cast<float>(c.v)};
      }
    }
    for (uint32_t t = 0; t < face.triangle_count; ++t) {
      // Triangle indices count from the first corner of their face, so they index screen and uv,
      // not the mesh's points.
      const std::array<uint32_t, 3>& c = form.triangles[face.first_triangle + t];
      scene.renderer.push_triangle(rect, {screen[c[0]], screen[c[1]], screen[c[2]]}, {uv[c[0]], uv[c[1]], uv[c[2]]},
                                   {colour, colour, colour}, true);
    }
  }
}

// Draws a model turned by its definition's fixed rotation. Faces are polygons of three or more
// corners, drawn in the order the model stores them, which settles what covers what.
void draw_model(const ObjectScene& scene, const world::WorldObject& object, const data::ObjectDef& def,
                const data::ModelMesh& model, WorldViewScratch& scratch) {
  const ViewParams& view = scene.view;
  const double theta = def.rotation * kDegrees;
  const Placement place{view.camera, object.x, object.y, std::cos(theta), std::sin(theta)};
  const std::optional<render::SpriteRect> picture = picture_of(view.sprites, def.texture, object.id);
  // The colour of faces that have no texture or whose picture wasn't found. A definition without a
  // colour makes them black.
  const std::array<float, 4> plain = render::colour_rgba(def.color.value_or(0));
  std::vector<Vec3>& world_points = scratch.world_points;
  std::vector<render::Point>& screen = scratch.screen;
  world_points.clear();
  screen.clear();
  for (const data::ModelVertex& v : model.vertices) {
    const Vec3 p{v.position[0], v.position[1], v.position[2]};
    // Both vectors get one entry per vertex, so a single index finds a vertex's world point, its
    // screen point and its uv.
    world_points.push_back(place.world(p));
    screen.push_back(place.screen(p));
  }
  for (const data::ModelFace& face : model.faces) {
    const auto& ix = face.indices;
    // Drops the whole face if it has too few corners or any index without a vertex. The lookups
    // below, the one inside the uv lambda included, depend on this check.
    if (ix.size() < 3 || std::any_of(ix.begin(), ix.end(), [&](uint32_t i) { return i >= screen.size(); })) continue;
    // Judges the face by its first, second and last corners, the same three that give its normal
    // below. Only a negative area is skipped.
    if (cross(screen[ix[0]], screen[ix[1]], screen[ix.back()]) < 0) continue;
    const Vec3 w0 = world_points[ix[0]];
    const float k = lit_shade(cross(minus(world_points[ix[1]], w0), minus(world_points[ix.back()], w0)));
    const bool textured = face.textured && picture;
    const std::array<float, 4> colour = textured ? std::array<float, 4>{k, k, k, 1}
                                                 : std::array<float, 4>{k * plain[0], k * plain[1], k * plain[2], 1};
    const render::SpriteRect rect = textured ? *picture : scene.renderer.white;
    auto uv = [&](uint32_t i) {
      return render::Point{static_cast<float>(model.vertices[i].uv[0]), static_cast<float>(model.vertices[i].uv[1])};
    };
    // Splits the polygon into a fan around its first corner. Four corners give the triangles 0, 1,
    // 2 and 0, 2, 3.
    for (size_t j = 1; j + 1 < ix.size(); ++j) {
      scene.renderer.push_triangle(rect, {screen[ix[0]], screen[ix[j]], screen[ix[j + 1]]},
                                   {uv(ix[0]), uv(ix[j]), uv(ix[j + 1])}, {colour, colour, colour}, false);
    }
  }
}

// What the last shot drawn looked up, for the next one: shots come in volleys of one kind, and
// finding the look means hashing its name, the picture hashing its sheet's name and the redrawn
// sprite hashing its key. Kept for one pass only, while the sprites and definitions stay as they
// are (redrawn sprites are never dropped from their cache).
struct ShotLook {
  // The shooter's type and projectile number, and what they name: the projectile, the shooter's
  // definition and the size before the picture's width counts.
  bool sourced = false;
  // These two form the key of the lookup. While they match the next shot and `sourced` is set, the
  // projectile, the owner and base_size are reused.
  uint16_t owner_type = 0;
  int32_t projectile_id = 0;
  const data::ObjectDef* owner = nullptr;
  int32_t base_size = 0;
  const data::ProjectileDef* projectile = nullptr;
  const data::ObjectDef* look = nullptr;
  const data::TextureRef* texture = nullptr;  // the resolved texture of the picture below
  std::optional<SheetRegion> region;
  bool redrawn = false;  // `sprite` is the region redrawn at `size`
  int32_t size = 0;
  RedrawnSprite sprite;
};

// Draws one projectile as a turned quad centred on its position. Each stage of the lookup, from
// projectile to region to redrawn sprite, is redone only if what it depends on differs from the
// shot before, so `last` must be passed from shot to shot within one pass.
void draw_shot(const ObjectScene& scene, const world::LiveProjectile& shot, ShotLook& last) {
  const ViewParams& view = scene.view;
  const data::Definitions& defs = view.definitions;
  if (!last.sourced || last.owner_type != shot.owner_type || last.projectile_id != shot.projectile_id) {
    const data::ProjectileDef* projectile = world::projectile_def(shot, defs);
    // A new projectile starts from an empty look, so that no texture, region or sprite of the old
    // one survives. A missing projectile is remembered as well, and the next shot with the same
    // key returns without looking it up again.
    if (projectile != last.projectile) {
      ShotLook fresh;
      fresh.projectile = projectile;
      if (projectile) {
        const std::optional<uint16_t> type = defs.object_type(projectile->object_id);
        fresh.look = type ? defs.object(*type) : nullptr;
      }
      last = fresh;
    }
    last.sourced = true;
    last.owner_type = shot.owner_type;
    last.projectile_id = shot.projectile_id;
    last.owner = defs.object(shot.owner_type);
    if (projectile) {
      // The projectile's own size wins if positive, then the shooter's Size, then 100.
      last.base_size = projectile->size > 0 ? projectile->size
                       : last.owner        ? last.owner->element.child_int("Size", 100)
                                           : 100;
    }
  }
  if (!last.projectile) return;
  const data::ObjectDef* look = last.look;
  if (!look) return;
  // The region depends only on the resolved texture, and resolving it again gives itself.
  const data::TextureRef& texture = look->texture.resolve(shot.bullet_id);
  // Compared by address, so shots sharing a texture skip the region lookup. A new region makes the
  // redrawn sprite stale even at an unchanged size.
  if (&texture != last.texture) {
    last.texture = &texture;
    last.region = texture_region(view.sprites, texture, shot.bullet_id);
    last.redrawn = false;
  }
  const std::optional<SheetRegion>& region = last.region;
  if (!region) return;
  const data::ObjectDef* owner = last.owner;
  int32_t size = last.base_size;
  float scale = 1, alpha = 1;
  bool looked = false;
  // The pet look applies only to shots that aren't an enemy's and whose shooter is of the
  // Character class.
  if (!shot.enemy && owner && owner->object_class == data::ObjectClass::Character) {
    looked = true;
    switch (view.shots.pet_shot_look) {
      case 0: break;
      case 1: {
        // Without a player id no shot counts as the player's own, and the fainter alpha is used.
        const bool own = view.world.player_id && static_cast<uint32_t>(shot.owner_id) == *view.world.player_id;
        scale = 0.6f;
        alpha = own ? 0.55f : 0.35f;
        break;
      }
      // A scale of 0 becomes size 1 in shot_size, and the quad is still pushed, with alpha 0.
      default: scale = 0, alpha = 0; break;
    }
  }
  // An empty scale differs from a scale of 1: it also leaves out the rounding and the lower limit
  // of 1.
  size = shot_size(size, region->w, looked ? std::optional<float>(scale) : std::nullopt);
  if (!last.redrawn || last.size != size) {
    last.sprite = redraw_texture(scene.redraw, view.sprites, scene.renderer, *region, false, size, std::nullopt, true);
    last.size = size;
    last.redrawn = true;
  }
  const RedrawnSprite& sprite = last.sprite;
  // A failed redraw is remembered too, so later shots alike in region and size end here without
  // another attempt.
  if (!sprite.found) return;
  const auto s = static_cast<float>(view.camera.tile_size / 50);
  const float w = static_cast<float>(sprite.width) * s, h = static_cast<float>(sprite.height) * s;
  // The rotation value divides the time, so a larger value turns the shot more slowly, and 0 must
  // be kept out of the division.
  const double spin = look->rotation != 0 ? view.now / look->rotation : 0;
  const auto rho = static_cast<float>(shot.angle - view.camera.angle + look->angle_correction + spin);
  const render::Point c = point(world_to_screen(view.camera, shot.current_x, shot.current_y, shot.z));
  // (ax, ay) is the turned width of the picture and (bx, by) its turned height. Taking half of
  // both from the centre gives the quad's origin, so the picture turns about its middle. At rho =
  // 0 they are (w, 0) and (0, h).
  const float ax = w * std::cos(rho), ay = w * std::sin(rho), bx = -h * std::sin(rho), by = h * std::cos(rho);
  scene.renderer.push_sprite(sprite.rect, {0, 0, 1, 1},
                             render::QuadTransform{{c.x - (ax + bx) / 2, c.y - (ay + by) / 2}, {ax, ay, bx, by}},
                             render::ColourTransform{{1, 1, 1, alpha}, {0, 0, 0}}, render::SpriteFilter::None);
}

}  // namespace

float lit_shade(Vec3 n) {
  const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  // A normal of length 0 gives 0 / 0, which is NaN. std::max returns its first argument when the
  // comparison fails, so with 0.0 in first place such a face gets 0.75. The order of the two
  // arguments matters.
  const double dot = (n.x * kLight.x + n.y * kLight.y + n.z * kLight.z) / length;
  return static_cast<float>(0.75 + 0.25 * std::max(0.0, dot));
}

assets::RgbaImage shadow_image() {
  // Starts fully white, and the loop changes only alpha, so the tint of the quad sets the shadow's
  // colour.
  assets::RgbaImage image{64, 64, std::vector<uint8_t>(64 * 64 * 4, 255)};
  for (uint32_t y = 0; y < 64; ++y) {
    for (uint32_t x = 0; x < 64; ++x) {
      // Measured at pixel centres and scaled to -1 to 1, which keeps the disc symmetric. Pixel
      // (32, 32) lies at about 0.016 on both axes and gets alpha 125, and the corners lie outside
      // the radius and get 0.
      const float px = (static_cast<float>(x) + 0.5f) / 64 * 2 - 1, py = (static_cast<float>(y) + 0.5f) / 64 * 2 - 1;
      const float r = std::sqrt(px * px + py * py);
      const float a = std::round(std::max(0.0f, 1 - r) * 0.5f * 255);
      image.pixels[(y * 64 + x) * 4 + 3] = static_cast<uint8_t>(std::clamp(a, 0.0f, 255.0f));
    }
  }
  return image;
}

ShadowExtent shadow_extent(int32_t shadow_size, int32_t size, float s) {
  // Both sizes are percentages. A shadow size of 100 on an object of size 200 gives f = 2, so half
  // extents of 60 by 30 at s = 1.
  const float f = (static_cast<float>(shadow_size) / 100) * (static_cast<float>(size) / 100);
  return {30 * f * s, 15 * f * s};
}

int32_t shot_size(int32_t size, uint32_t region_width, std::optional<float> look_scale) {
  // Regions wider than 15 pixels shrink by width / 8: size 100 becomes 50 for a width of 16, while
  // a width of 8 leaves it at 100.
  if (region_width > 15) size = base::sat_i32(std::trunc(size / (region_width * 0.125)));
  if (!look_scale) return size;
  const int32_t scaled = base::sat_i32(std::round(static_cast<double>(size) * *look_scale));
  return scaled < 2 ? 1 : scaled;
}

std::span<const AnchoredObject> draw_object_passes(const ObjectScene& given, std::span<const DrawItem> items,
                                                   std::optional<render::SpriteRect>& shadow) {
  PassLookups lookups;
  KeptPictures& pictures = given.ground_tiles.pictures;
  pictures.open_frame();
  // The caller's scene with this pass's lookups and the kept pictures added. It points to a local
  // variable, so nothing may hold on to it after the return.
  const ObjectScene scene{given.view, given.renderer, given.redraw, given.ground_tiles, &lookups, &pictures};
  WorldViewScratch& scratch = scene.ground_tiles.scratch;
  std::vector<AnchoredObject>& anchors = scratch.anchors;
  KeptPass<PendingShadow>& kept_shadows = scene.ground_tiles.shadows;
  std::vector<PendingShadow>& shadows = kept_shadows.inputs;
  anchors.clear();
  shadows.clear();
  sync_ground_tile_cache(scene.ground_tiles, scene.view.world);  // a new map drops the old meshes
  auto draw_sprite = [&](const DrawItem& item) {
    // Only objects for which draw_object gives an anchor are listed. A flat one, for instance, is
    // drawn but has none.
    if (auto anchor = draw_object(scene, *item.object, *item.def, item.facts)) {
      anchors.push_back({item.object, *anchor, item.facts.conditions});
    }
  };
  // One walk draws the draw-under objects and works out the shadows of the others, which go on
  // top of the draw-under objects and under everything else.
  const bool shadows_on = scene.view.shadows;
  const auto s = static_cast<float>(scene.view.camera.tile_size / 50);
  for (const DrawItem& item : items) {
    if (item.kind != DrawKind::Sprite) continue;
    if (item.def->draw_under) {
      draw_sprite(item);
    } else if (shadows_on) {
      if (const auto pending = shadow_of(scene.view, item, s)) shadows.push_back(*pending);
    }
  }
  // Packed even while shadows are switched off. If packing gives nothing, this frame goes without
  // shadows and the next call tries again.
  if (!shadow) shadow = pack(scene.renderer, shadow_image());
  if (shadow) {
    // Folds the place of the disc in the atlas into one number with sixteen bits of room per
    // field, so a disc at another place gives the kept pass another value.
    const uint64_t disc = uint64_t{shadow->page} << 48 | uint64_t{shadow->x} << 32 | uint64_t{shadow->y} << 16 |
                          shadow->w;
    draw_kept_pass(kept_shadows, scene.renderer, s, disc, [&] {
      for (const PendingShadow& p : shadows) {
        scene.renderer.push_sprite(*shadow, {0, 0, 1, 1}, p.quad, render::ColourTransform{p.colour, {0, 0, 0}},
                                   render::SpriteFilter::None);
      }
    });
  }
  ShotLook last_shot;
  for (size_t i = 0; i < items.size(); ++i) {
    prefetch_ahead(items, i);
    const DrawItem& item = items[i];
    switch (item.kind) {
      case DrawKind::Sprite:
        // Draw-under sprites were drawn by the first walk, and drawing them here again would put
        // them on top of the shadows.
        if (!item.def->draw_under) draw_sprite(item);
        break;
      case DrawKind::Block: draw_block(scene, *item.object, *item.def); break;
      case DrawKind::Mesh:
        // A connected wall without a neighbour code has no shape to build, so it is left out.
        if (item.mesh.has_neighbours) {
          draw_mesh(scene, *item.object, *item.def, item.mesh.neighbours, scene.ground_tiles.meshes, scratch);
        }
        break;
      case DrawKind::Model:
        if (const data::ModelMesh* model = scene.view.definitions.model(*item.def->model)) {
          draw_model(scene, *item.object, *item.def, *model, scratch);
        }
        break;
      case DrawKind::Shot: draw_shot(scene, *item.shot, last_shot); break;
    }
  }
  pictures.close_frame(kSparePictures);
  return anchors;
}

void draw_particles(const ViewCamera& camera, render::Renderer& renderer, std::span<const EffectParticle> particles) {
  const auto s = static_cast<float>(camera.tile_size / 50);
  // Keeps the border at least one pixel wide when zoomed out, where s falls below 1.
  const float s1 = std::max(s, 1.0f);
  // The plain particles are squares of the white block, mostly of a few colours.
  const std::array<float, 4> white = renderer.sprite_source(renderer.white, {0, 0, 1, 1});
  const uint16_t white_page = renderer.white.page;
  uint32_t last_colour = 0;
  std::array<float, 4> rgb = render::colour_rgba(last_colour);
  for (const EffectParticle& p : particles) {
    if (!p.animation) {
      // Kind 3 is skipped only when it has no animation.
      if (p.kind == 3) continue;
      const ScreenPoint at = world_to_screen(camera, p.x, p.y, p.z);
      const auto x = static_cast<float>(at.x), y = static_cast<float>(at.y);
      double size = p.size;
      // Kind 1 shrinks in step with its remaining life: size 200 with 500 of 1000 left counts as
      // 100. A life of 0 gives size 0 instead of a division by zero.
      if (p.kind == 1) size = p.life > 0 ? static_cast<double>(p.remaining) * p.size / p.life : 0;
      const float px = static_cast<float>(std::floor(size / 100 * 5)) * s;
      const float half = px / 2;
      // The border is a whole black square drawn beneath the coloured one and wider by s1 on each
      // side. It is drawn even when the coloured square has no size, leaving a dot of 2 × s1.
      renderer.push_sprite(white, white_page,
                           render::QuadTransform{{x - half - s1, y - half - s1},
                                                 {2 * (s1 + half), 0, 0, 2 * (s1 + half)}},
                           render::ColourTransform{{0, 0, 0, 0.6f * p.alpha}, {0, 0, 0}}, render::SpriteFilter::None);
      if (px > 0) {
        if (p.colour != last_colour) {
          last_colour = p.colour;
          rgb = render::colour_rgba(last_colour);
        }
        renderer.push_sprite(white, white_page, render::QuadTransform{{x - half, y - half}, {px, 0, 0, px}},
                             render::ColourTransform{{rgb[0], rgb[1], rgb[2], p.alpha}, {0, 0, 0}},
                             render::SpriteFilter::None);
      }
      continue;
    }
    const ScreenPoint at = world_to_screen(camera, p.x, p.y, p.z);
    const auto x = static_cast<float>(at.x), y = static_cast<float>(at.y);
    const auto& frames = p.animation->frames;
    if (frames.empty()) continue;
    // Widened before subtracting, so that extreme values can't overflow.
    const int64_t elapsed = int64_t{p.life} - p.remaining;
    // Shows the first frame whose end lies after the elapsed time. With three frames of 100 each
    // and 150 elapsed, the ends are 100 and 200, so the second is shown. Once the time has run
    // past them all, the last frame stays.
    size_t shown = frames.size() - 1;
    int64_t end = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
      end += frames[i].duration;
      if (end > elapsed) {
        shown = i;
        break;
      }
    }
    const auto& frame = frames[shown];
    if (frame.rect.w == 0 || frame.rect.h == 0) continue;
    const float w = frame.width * s, h = frame.height * s;
    // A bottom anchor puts the picture's lower edge at the particle, otherwise the picture is
    // centred on it. The origin is rounded to whole pixels.
    const float top = p.animation->bottom_anchor ? std::round(y - h) : std::round(y - h / 2);
    renderer.push_sprite(frame.rect, {0, 0, 1, 1}, render::QuadTransform{{std::round(x - w / 2), top}, {w, 0, 0, h}},
                         render::ColourTransform{}, render::SpriteFilter::None);
  }
}

}  // namespace qlm::app

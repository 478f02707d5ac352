/*
 * Checks the connected-wall geometry from neighbour code to cached mesh, without drawing anything.
 * The small builders after the includes make a definition, a sprite table and an object by hand,
 * and the tests feed them to the mesh functions and compare the resulting corners, texture
 * rectangles and pointers. Many checks compare doubles exactly and index faces by position, so the
 * order in which faces and corners are emitted is part of what is fixed here. Random choices are
 * checked by replaying the generator from the same state. No state is shared between tests.
 */
#include "view/connected_mesh.hpp"

#include "world/random.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "data/object_def.hpp"
#include "gfx/sprites.hpp"
#include "world/world.hpp"

namespace qlm::app {
namespace {

// A childless element, the form in which settings such as TopIndent, or the File and Index of a
// texture, are handed to the code under test.
data::Element leaf(std::string name, std::string text) {
  data::Element e;
  e.name = std::move(name);
  e.text = std::move(text);
  return e;
}

// The children hang under def.element, where the indents and the per-shape textures are looked up.
// Without children the defaults apply.
data::ObjectDef wall_def(data::ObjectClass cls, std::vector<data::Element> children = {}) {
  data::ObjectDef def;
  def.object_class = cls;
  def.type = 0x100;
  def.texture.kind = data::TextureKind::Texture;
  def.texture.cell = {"walls", 1};
  def.element.name = "Object";
  def.element.children = std::move(children);
  return def;
}

// One 16 × 16 sheet in one tile at (32, 64) of page 2, cut in 8 × 8 cells.
Sprites wall_sprites() {
  Sprites s;
  Sheet sheet;
  sheet.image = Image{16, 16, std::vector<uint8_t>(16 * 16 * 4, 255)};
  sheet.tile_w = sheet.tile_h = 16;
  sheet.tiles_per_row = 1;
  sheet.tiles = {render::SpriteRect{2, 32, 64, 16, 16}};
  s.sheets.push_back(std::move(sheet));
  // Cells count from 0 along a row of two. Cell 1 therefore starts at (32 + 8, 64) = (40, 64), and
  // cell 2 wraps to (32, 64 + 8) = (32, 72); the texture test expects these two rectangles.
  s.image_sets["walls"] = ImageSet{0, 8, 8, 2, 4};
  return s;
}

// The type equals the one in wall_def, so an object and its definition agree when the cache
// compares types.
world::WorldObject object_at(uint32_t id, double x, double y) {
  world::WorldObject o;
  o.id = id;
  o.type = 0x100;
  o.x = x;
  o.y = y;
  return o;
}

double length(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

// A turn moves the joined sides one byte down the code: 0x01020202 joins −y and is turn 0,
// 0x02010202 joins +x and is turn 1. A Line looks the same after two turns and a Dot or Cross
// after one, so the shapes take 1 + 4 + 4 + 2 + 4 + 1 = 16 codes.
TEST(ConnectedPiece, EverySixteenCodesNameAShapeAndTurn) {
  struct Case {
    uint32_t code;
    ConnectedShape shape;
    uint32_t turns;
  };
  const Case cases[] = {
      {0x02020202, ConnectedShape::Dot, 0},   {0x01020202, ConnectedShape::ShortLine, 0},
      {0x02010202, ConnectedShape::ShortLine, 1}, {0x02020102, ConnectedShape::ShortLine, 2},
      {0x02020201, ConnectedShape::ShortLine, 3}, {0x01010202, ConnectedShape::L, 0},
      {0x02010102, ConnectedShape::L, 1},     {0x02020101, ConnectedShape::L, 2},
      {0x01020201, ConnectedShape::L, 3},     {0x01020102, ConnectedShape::Line, 0},
      {0x02010201, ConnectedShape::Line, 1},  {0x01010201, ConnectedShape::T, 0},
      {0x01010102, ConnectedShape::T, 1},     {0x02010101, ConnectedShape::T, 2},
      {0x01020101, ConnectedShape::T, 3},     {0x01010101, ConnectedShape::Cross, 0},
      // The high nibble of every byte is ignored.
      {0x11111111, ConnectedShape::Cross, 0}, {0x21122112, ConnectedShape::Line, 0},
  };
  for (const Case& c : cases) {
    // The parentheses around the braced value are needed: the macro would otherwise split its
    // arguments at the comma inside the braces.
    EXPECT_EQ(connected_piece(static_cast<int32_t>(c.code)), (ConnectedPiece{c.shape, c.turns})) << std::hex << c.code;
  }
  // One byte whose low nibble is neither 1 nor 2 spoils the code, wherever it stands and however
  // valid the other three are.
  for (uint32_t bad : {0x00000000u, 0x02020203u, 0x03020202u, 0x02000202u, 0x01010100u}) {
    EXPECT_FALSE(connected_piece(static_cast<int32_t>(bad))) << std::hex << bad;
  }
}

TEST(RegularFaces, CrossIsOnlyATopAndDotHasFourSlopedSides) {
  const PieceIndents in;
  const auto cross = regular_faces(ConnectedShape::Cross, in);
  // A wall joined on all four sides has no exposed side, so only the top is left.
  ASSERT_EQ(cross.size(), 1u);
  EXPECT_TRUE(cross[0].top);
  // The whole top texture covers the map square at height 1.
  EXPECT_EQ(cross[0].corners, (std::vector<Vec3>{{-0.5, -0.5, 1}, {0.5, -0.5, 1}, {-0.5, 0.5, 1}, {0.5, 0.5, 1}}));

  const auto dot = regular_faces(ConnectedShape::Dot, in);
  // The four sides come first and the top last, at index 4. In a side, corners 0 and 1 are the top
  // edge and 2 and 3 the foot. With b = 0.5 and t = 0.25 the foot is 1 long and the top edge 0.5.
  ASSERT_EQ(dot.size(), 5u);
  for (int i = 0; i < 4; ++i) {
    const ConnectedFace& side = dot[i];
    EXPECT_FALSE(side.top);
    ASSERT_EQ(side.corners.size(), 4u);
    // Slanted at both ends: the foot edge is twice the top edge.
    EXPECT_DOUBLE_EQ(length(side.corners[2], side.corners[3]), 2 * length(side.corners[0], side.corners[1]));
    EXPECT_EQ(side.corners[2].z, 0);
    EXPECT_EQ(side.corners[0].z, 1);
  }
  EXPECT_EQ(dot[0].corners[3], (Vec3{-0.5, -0.5, 0}));
  // The top's texture follows u = x + 0.5, v = y + 0.5.
  const ConnectedFace& top = dot[4];
  // With t = 0.25 the corners lie at ±0.25, so u and v run from 0.25 to 0.75: the top shows the
  // middle of the texture at the scale of a Cross, not the whole texture shrunk.
  ASSERT_EQ(top.corner_uv.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(top.corner_uv[i].u, top.corners[i].x + 0.5);
    EXPECT_DOUBLE_EQ(top.corner_uv[i].v, top.corners[i].y + 0.5);
  }
}

TEST(RegularFaces, SidesSlantedAtTheStartOnlyLeanByAThird) {
  const auto faces = regular_faces(ConnectedShape::ShortLine, PieceIndents{});
  // Three sides and the top; the joined −y side gets no face.
  ASSERT_EQ(faces.size(), 4u);
  // (t, t, 1) → (t, −0.5, 1) over the foot (b, b, 0): the foot runs 4/3 of the top edge.
  EXPECT_NEAR(faces[0].corners[3].y, -0.5, 1e-12);
  // The −x side, slanted at its finish only, takes the fixed 0.34.
  EXPECT_NEAR(faces[1].corners[3].y, -0.5 + 1.34 * 0.75, 1e-12);
}

TEST(RegularFaces, DefaultsAndTheInnerCornerOfAnL) {
  const PieceIndents defaults = piece_indents(wall_def(data::ObjectClass::ConnectedWall));
  EXPECT_EQ(defaults.b, 0.5);
  EXPECT_EQ(defaults.t, 0.25);
  EXPECT_EQ(defaults.h, 1.0);

  const auto l = regular_faces(ConnectedShape::L, defaults);
  // Faces 0 and 1 line the inner corner, 2 and 3 are the outer sides, and 4 and 5 together make
  // the top.
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[0].corners, (std::vector<Vec3>{{0.25, -0.25, 1}, {0.25, -0.5, 1}, {0.5, -0.25, 0}, {0.5, -0.5, 0}}));
  // The stored normal points diagonally out of the inner corner and is not of unit length. The
  // face's own plane would give one leaning along +x and up, with no y part.
  EXPECT_EQ(l[0].normal, (Vec3{1, -1, 0}));
  // The two top quads meet along c2–c5 with the same coordinates on both sides.
  EXPECT_EQ(l[4].corners[2], l[5].corners[2]);
  EXPECT_EQ(l[4].corner_uv[2], l[5].corner_uv[2]);

  const PieceIndents no_top_indent = piece_indents(
      wall_def(data::ObjectClass::ConnectedWall, {leaf("TopIndent", "0")}));
  // No indent puts the top edge at 0.5, the border of the square, so nothing is left of the inner
  // corner.
  EXPECT_EQ(no_top_indent.t, 0.5);
  const auto flat = regular_faces(ConnectedShape::L, no_top_indent);
  // The two inner faces stay in the list with all their corners on one point, z included. The
  // count and the indices of the other faces thus hold for every indent tested, and users of the
  // mesh must accept faces without area.
  ASSERT_EQ(flat.size(), 6u);
  for (int i = 0; i < 2; ++i) {
    for (const Vec3& corner : flat[i].corners) EXPECT_EQ(corner, flat[i].corners[0]);
  }
  EXPECT_NE(flat[2].corners[0], flat[2].corners[2]);
}

TEST(BuildConnectedMesh, TexturesFromTheShapeChildOrTheSide) {
  const Sprites sprites = wall_sprites();
  const world::WorldObject o = object_at(7, 3.5, 4.5);
  const auto plain = build_connected_mesh(sprites, o, wall_def(data::ObjectClass::ConnectedWall), 0x02020202);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->side, (render::SpriteRect{2, 40, 64, 8, 8}));
  // No child names a top texture for this shape, so the top takes the side's picture.
  EXPECT_EQ(plain->top, plain->side);

  data::Element dot_texture;
  dot_texture.name = "DotTexture";
  dot_texture.children = {leaf("File", "walls"), leaf("Index", "2")};
  // 0x12121212 masks to 0x02020202, so this is a Dot and the DotTexture child applies.
  const auto topped =
      build_connected_mesh(sprites, o, wall_def(data::ObjectClass::ConnectedWall, {dot_texture}), 0x12121212);
  ASSERT_TRUE(topped);
  EXPECT_EQ(topped->top, (render::SpriteRect{2, 32, 72, 8, 8}));
  // Another shape does not read the Dot's child.
  const auto line =
      build_connected_mesh(sprites, o, wall_def(data::ObjectClass::ConnectedWall, {dot_texture}), 0x02010201);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->quarter_turns, 1u);
  EXPECT_EQ(line->top, line->side);

  EXPECT_FALSE(build_connected_mesh(sprites, o, wall_def(data::ObjectClass::ConnectedWall), 0x02020302));
}

TEST(RockFaces, RebuildsAreIdenticalAndJoinedEdgesAgree) {
  const Sprites sprites = wall_sprites();
  const data::ObjectDef rock = wall_def(data::ObjectClass::CaveWall);
  // One code for each of the six shapes, all at turn 0.
  for (uint32_t code : {0x02020202u, 0x01020202u, 0x01010202u, 0x01020102u, 0x01010201u, 0x01010101u}) {
    const auto a = build_connected_mesh(sprites, object_at(42, 5.5, 6.5), rock, static_cast<int32_t>(code));
    const auto b = build_connected_mesh(sprites, object_at(42, 5.5, 6.5), rock, static_cast<int32_t>(code));
    ASSERT_TRUE(a && b);
    // Same id, square and code must give the same rock to the last bit, so its random draws may
    // depend on nothing else. Otherwise a rock would change shape whenever its mesh is built
    // again.
    EXPECT_EQ(a->faces, b->faces);
    // Rocks have no separate top: every face is drawn with the side texture.
    for (const ConnectedFace& f : a->faces) EXPECT_FALSE(f.top);
  }

  // A joined on its +x side (base −y turned once), B on its −x side (base −y turned thrice):
  // both base −y edges lie on the world edge between them.
  auto base_edge_half_widths = [](const std::vector<ConnectedFace>& faces) {
    std::vector<double> widths;
    for (const ConnectedFace& f : faces) {
      for (const Vec3& c : f.corners) {
        // abs folds the two ends of the edge, at ±width, into one value. The added 10 marks points
        // above the foot, so they sort after the foot widths and cannot be mistaken for them.
        if (c.y == -0.5) widths.push_back(std::abs(c.x) + (c.z == 0 ? 0 : 10));
      }
    }
    std::sort(widths.begin(), widths.end());
    // unique drops only neighbouring equals, so the sort has to come first.
    widths.erase(std::unique(widths.begin(), widths.end()), widths.end());
    return widths;
  };
  // The ids differ on purpose: a joined edge must follow from the square alone, or two adjacent
  // rocks would leave a gap between them. The edge between (5, 5) and (6, 5) belongs to (6, 5).
  const auto a = rock_faces({ConnectedShape::ShortLine, 1}, 1, 5, 5);
  const auto b = rock_faces({ConnectedShape::ShortLine, 3}, 99, 6, 5);
  const RockEdge shared = rock_edge(6, 5);
  EXPECT_EQ(base_edge_half_widths(a), (std::vector<double>{shared.foot, shared.top + 10}));
  EXPECT_EQ(base_edge_half_widths(a), base_edge_half_widths(b));
}

// For (5, 5) the xor is 8534, the remainder 29, and the foot (29 + 15) / 100 = 0.44. For (−1, 0),
// −1259 % 35 is −34 because C++ truncates towards zero, which gives −0.19; a remainder forced
// positive would give 0.16.
TEST(RockFaces, EdgeValuesAndDraws) {
  // ((5·1259) xor (5·2957)) mod 35 = (6295 xor 14785) mod 35.
  EXPECT_DOUBLE_EQ(rock_edge(5, 5).foot, ((6295 ^ 14785) % 35 + 15) / 100.0);
  // A negative xor keeps its sign through the remainder.
  EXPECT_DOUBLE_EQ(rock_edge(-1, 0).foot, ((-1259) % 35 + 15) / 100.0);
  uint32_t state = 1;
  // The draw advances the state in place and derives its result from the new value. From 1 the
  // state becomes 270369; its upper 24 bits, 1056, divided by 2^24 give a number in [0, 1).
  const double r = world::xorshift_draw(state);
  EXPECT_EQ(state, 1u ^ (1u << 13) ^ ((1u ^ (1u << 13)) >> 17) ^ (((1u ^ (1u << 13)) ^ ((1u ^ (1u << 13)) >> 17)) << 5));
  EXPECT_DOUBLE_EQ(r, (state >> 8) / 16777216.0);
}

TEST(EmitConnectedFace, AQuadSplitsAlongTheDiagonalItsDrawChooses) {
  const std::vector<Vec3> quad{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  // Seeds start at 1 because an xorshift state of 0 stays 0.
  for (uint32_t seed = 1; seed < 40; seed += 3) {
    // The copy replays the draw. Equal states afterwards show that the quad used exactly one,
    // which matters because later faces continue from the same state.
    uint32_t state = seed, copy = seed;
    std::vector<ConnectedFace> faces;
    emit_connected_face(faces, std::nullopt, quad, state);
    ASSERT_EQ(faces.size(), 2u);
    const bool low = world::xorshift_draw(copy) < 0.5;
    EXPECT_EQ(state, copy);
    // A draw below 0.5 cuts along corners 1 and 3, any other along 0 and 2. Each half becomes a
    // face of its own.
    const std::vector<Vec3> first = low ? std::vector<Vec3>{quad[0], quad[1], quad[3]}
                                        : std::vector<Vec3>{quad[0], quad[2], quad[3]};
    EXPECT_EQ(faces[0].corners, first);
    EXPECT_EQ(faces[0].uv_mode, UvMode::Planar);
    EXPECT_EQ(faces[0].reference_uv[0], (Uv{0, 0}));
  }
  std::vector<ConnectedFace> faces;
  uint32_t state = 5;
  const std::vector<Vec3> five{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {-1, 0.5, 1}};
  emit_connected_face(faces, std::nullopt, five, state);
  // Only quads are split into separate faces. Five corners stay one face of 5 − 2 = 3 triangles,
  // and the random state is left alone.
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(state, 5u);  // no draw
  EXPECT_EQ(faces[0].triangles.size(), 3u);
  EXPECT_EQ(faces[0].reference_uv, (std::array<Uv, 3>{Uv{0.2, 0}, Uv{0.8, 0}, Uv{0, 0.8}}));
}

// The draw form must give back every face exactly, with each distinct point stored once.
TEST(MeshDrawForm, GivesBackEveryFaceWithSharedPointsStoredOnce) {
  constexpr std::array kShapes{ConnectedShape::Dot, ConnectedShape::ShortLine, ConnectedShape::L,
                               ConnectedShape::Line, ConnectedShape::T,         ConnectedShape::Cross};
  std::vector<std::vector<ConnectedFace>> meshes;
  for (ConnectedShape shape : kShapes) {
    meshes.push_back(regular_faces(shape, PieceIndents{}));
    meshes.push_back(rock_faces({shape, 1}, 42, 5, 6));
  }
  for (const std::vector<ConnectedFace>& faces : meshes) {
    const MeshDrawForm form = mesh_draw_form(faces);
    ASSERT_EQ(form.faces.size(), faces.size());
    // Every pair is compared exactly, so two points count as one only when all three coordinates
    // are equal.
    for (size_t i = 0; i < form.points.size(); ++i) {
      for (size_t j = i + 1; j < form.points.size(); ++j) EXPECT_NE(form.points[i], form.points[j]);
    }
    for (size_t f = 0; f < faces.size(); ++f) {
      const ConnectedFace& face = faces[f];
      const MeshDrawFace& drawn = form.faces[f];
      for (size_t k = 0; k < 3; ++k) EXPECT_EQ(form.points.at(drawn.defining[k]), face.defining[k]);
      ASSERT_EQ(drawn.corner_count, face.corners.size());
      for (size_t c = 0; c < face.corners.size(); ++c) {
        // Two steps lead to a corner: the face's range in corners gives an index, and that index
        // names the point.
        EXPECT_EQ(form.points.at(form.corners.at(drawn.first_corner + c)), face.corners[c]);
      }
      ASSERT_EQ(drawn.triangle_count, face.triangles.size());
      for (size_t t = 0; t < face.triangles.size(); ++t) {
        // Triangle indices are copied unchanged. They count from the face's own first corner, so a
        // reader must add first_corner before looking in corners.
        EXPECT_EQ(form.triangles.at(drawn.first_triangle + t), face.triangles[t]);
      }
      ASSERT_EQ(drawn.uv_count, face.corner_uv.size());
      for (size_t u = 0; u < face.corner_uv.size(); ++u) {
        EXPECT_EQ(form.corner_uv.at(drawn.first_uv + u), face.corner_uv[u]);
      }
      EXPECT_EQ(drawn.uv_mode, face.uv_mode);
      EXPECT_EQ(drawn.top, face.top);
      EXPECT_EQ(drawn.normal, face.normal);
      EXPECT_EQ(drawn.reference_uv, face.reference_uv);
    }
  }
  // A rock's faces meet at shared corners: fewer points than corners.
  const MeshDrawForm dot = mesh_draw_form(rock_faces({ConnectedShape::Dot, 0}, 42, 5, 6));
  // Twelve corner entries name only five points, so a frame projects 5 points instead of 12.
  EXPECT_EQ(dot.points.size(), 5u);
  EXPECT_EQ(dot.corners.size(), 12u);
}

TEST(ConnectedMeshCache, ReusesWhileCodeAndTypeStay) {
  const Sprites sprites = wall_sprites();
  const data::ObjectDef def = wall_def(data::ObjectClass::ConnectedWall);
  ConnectedMeshCache cache;
  world::WorldObject o = object_at(3, 1.5, 1.5);
  const ConnectedMesh* first = cache.mesh_for(sprites, o, def, 0x01010101);
  ASSERT_TRUE(first);
  // The same pointer, not merely an equal mesh: nothing was built again.
  EXPECT_EQ(cache.mesh_for(sprites, o, def, 0x01010101), first);
  const ConnectedMesh* changed = cache.mesh_for(sprites, o, def, 0x02020202);
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->faces.size(), 5u);
  // An invalid code leaves the entry as it was.
  EXPECT_FALSE(cache.mesh_for(sprites, o, def, 0x03030303));
  EXPECT_EQ(cache.mesh_for(sprites, o, def, 0x02020202), changed);
  // The new code replaced the entry of id 3 instead of adding a second one.
  EXPECT_EQ(cache.size(), 1u);
}

TEST(ConnectedMeshCache, FindsEveryWallAsTheTableGrows) {
  const Sprites sprites = wall_sprites();
  const data::ObjectDef wall = wall_def(data::ObjectClass::ConnectedWall);
  ConnectedMeshCache cache;
  // Ids that share low bits, and more of them than the first table holds.
  for (uint32_t i = 0; i < 300; ++i) {
    // All ids are multiples of 64, so their low six bits are zero and would collide in a table
    // indexed by low bits alone. Id 0 is among them, so an empty slot has to be told by its filled
    // flag and not by its id. At most half full, 300 entries need at least 1024 slots.
    ASSERT_TRUE(cache.mesh_for(sprites, object_at(i * 64, 1.5, 1.5), wall, i % 2 ? 0x01010101 : 0x02020202));
  }
  EXPECT_EQ(cache.size(), 300u);
  for (uint32_t i = 0; i < 300; ++i) {
    const ConnectedMeshEntry* entry = cache.find(i * 64);
    ASSERT_TRUE(entry) << i;
    // Codes alternate with the index, so an entry that ended up under a neighbouring id would show
    // the wrong one.
    EXPECT_EQ(entry->code, i % 2 ? 0x01010101 : 0x02020202) << i;
  }
  // Id 1 was never stored; the search has to end at an empty slot, which the half-filled table
  // guarantees.
  EXPECT_FALSE(cache.find(1));
  cache.clear();
  EXPECT_FALSE(cache.find(64));
  EXPECT_EQ(cache.size(), 0u);
}

TEST(ConnectedMeshCache, WallsAlikeShareOneMeshAndRocksKeepTheirOwn) {
  const Sprites sprites = wall_sprites();
  ConnectedMeshCache cache;
  const data::ObjectDef wall = wall_def(data::ObjectClass::ConnectedWall);
  const ConnectedMesh* first = cache.mesh_for(sprites, object_at(3, 1.5, 1.5), wall, 0x01010101);
  ASSERT_TRUE(first);
  // Another id on another square gets the very same mesh. The raw pointer outlives later
  // insertions because entries hold the mesh by shared_ptr: slots may move, the mesh does not.
  EXPECT_EQ(cache.mesh_for(sprites, object_at(4, 7.5, 2.5), wall, 0x01010101), first);
  const ConnectedMesh* other_piece = cache.mesh_for(sprites, object_at(5, 3.5, 1.5), wall, 0x02020202);
  ASSERT_TRUE(other_piece);
  EXPECT_NE(other_piece, first);
  EXPECT_EQ(cache.shared.size(), 2u);

  // A rock is shaped by its id and square, so two rocks of one piece differ.
  const data::ObjectDef cave = wall_def(data::ObjectClass::CaveWall);
  const ConnectedMesh* rock = cache.mesh_for(sprites, object_at(6, 1.5, 4.5), cave, 0x01010101);
  const ConnectedMesh* next_rock = cache.mesh_for(sprites, object_at(7, 2.5, 4.5), cave, 0x01010101);
  ASSERT_TRUE(rock && next_rock);
  EXPECT_NE(rock, next_rock);
  // Still the two wall meshes: rocks are not entered in the shared map.
  EXPECT_EQ(cache.shared.size(), 2u);
  // One entry for each of the ids 3 to 7, though the walls 3 and 4 point to one mesh.
  EXPECT_EQ(cache.size(), 5u);
}

}  // namespace
}  // namespace qlm::app

/*
 * Checks the object passes and the particles by what they leave in the renderer: sprite instances
 * for quads and vertices for triangles. The fixture holds a small world, three image sets and the
 * shadow slot, and its run() takes the world through the same steps as a frame, building the draw
 * list, sorting it and drawing it. The tests then compare draw order, atlas rectangles, positions
 * and colour factors with values worked out by hand. Most table tests change one setting per case
 * and run a new frame for each.
 */
#include "view/object_passes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "data/model.hpp"
#include "gfx/lookups.hpp"
#include "view/view_fixture.hpp"

namespace qlm::app {
namespace {

using namespace testing;

// Each definition serves a branch of the passes. Giant, Flat and Sunken differ in shadow size, and
// Rug and Puddle are the flat and the draw-under object. Archer has one projectile without a size
// and one of size 80, Big Archer passes on its own Size, and Familiar is the Character whose shots
// take the pet look. Bolt is the picture of all these shots.
const char* kPassObjects = R"(
  <Object type="0x0401" id="Hero"><Class>Player</Class><Player/><Texture><File>chars8</File><Index>0</Index></Texture></Object>
  <Object type="0x0402" id="Slime"><Enemy/><Texture><File>chars8</File><Index>1</Index></Texture></Object>
  <Object type="0x0403" id="Rug"><DrawOnGround/><Texture><File>chars8</File><Index>2</Index></Texture></Object>
  <Object type="0x0404" id="Puddle"><DrawUnder/><Texture><File>chars8</File><Index>3</Index></Texture></Object>
  <Object type="0x0405" id="Giant"><Size>200</Size><ShadowSize>100</ShadowSize><ShadowColor>0x336699</ShadowColor>
    <Texture><File>chars8</File><Index>1</Index></Texture></Object>
  <Object type="0x0406" id="Flat"><ShadowSize>0</ShadowSize><Texture><File>chars8</File><Index>1</Index></Texture></Object>
  <Object type="0x0407" id="Sunken"><ShadowSize>-5</ShadowSize><Texture><File>chars8</File><Index>1</Index></Texture></Object>
  <Object type="0x0410" id="Stone Wall"><Class>Wall</Class><Static/><Texture><File>walls</File><Index>0</Index></Texture>
    <Top><Texture><File>walls</File><Index>1</Index></Texture></Top></Object>
  <Object type="0x0411" id="Keep Wall"><Class>ConnectedWall</Class><Static/>
    <Texture><File>walls</File><Index>0</Index></Texture></Object>
  <Object type="0x0412" id="Boulder"><Static/><Texture><File>chars8</File><Index>4</Index></Texture></Object>
  <Object type="0x0420" id="Crate"><Model>box</Model><Color>0x804020</Color>
    <Texture><File>chars8</File><Index>5</Index></Texture></Object>
  <Object type="0x0430" id="Bolt"><Class>Projectile</Class><Texture><File>chars8</File><Index>6</Index></Texture></Object>
  <Object type="0x0431" id="Archer"><Enemy/><Texture><File>chars8</File><Index>1</Index></Texture>
    <Projectile id="0"><ObjectId>Bolt</ObjectId></Projectile>
    <Projectile id="1"><ObjectId>Bolt</ObjectId><Size>80</Size></Projectile></Object>
  <Object type="0x0432" id="Big Archer"><Enemy/><Size>150</Size><Texture><File>chars8</File><Index>1</Index></Texture>
    <Projectile id="0"><ObjectId>Bolt</ObjectId></Projectile></Object>
  <Object type="0x0433" id="Familiar"><Class>Character</Class><Texture><File>chars8</File><Index>1</Index></Texture>
    <Projectile id="0"><ObjectId>Bolt</ObjectId></Projectile></Object>
)";

const char* kPassGrounds =
    R"(<Ground type="0x10" id="Grass"><Texture><File>ground</File><Index>0</Index></Texture></Ground>)";

// A box top at half a unit's height, the same top turned away, and an untextured south side.
const char* kBox = R"(v -0.5 -0.5 0.5
v 0.5 -0.5 0.5
v 0.5 0.5 0.5
v -0.5 0.5 0.5
v -0.5 0.5 0
v 0.5 0.5 0
vt 0 0
vt 1 0
vt 1 1
vt 0 1
f 1/1 2/2 3/3 4/4
f 4/1 3/2 2/3 1/4
usemtl Solid
f 4 3 6 5
)";

// The formula of lit_shade for a known dot product, so expected shades can be written as the part
// of the light direction that the normal points along.
float shade_of(double dot) { return static_cast<float>(0.75 + 0.25 * dot); }

// The fixture shared by the tests. The shadow slot is a member, so it survives several run() calls
// in one test, as it does from frame to frame in use.
struct ObjectPasses : ::testing::Test {
  ViewBench bench{kPassObjects, kPassGrounds};
  std::optional<render::SpriteRect> shadow;

  void SetUp() override {
    std::vector<Image> cells;
    // One cell per texture index, 8 by 8 pixels each. The tests tell pictures apart by their atlas
    // rectangles, not by these greys.
    for (uint32_t k = 0; k < 8; ++k) cells.push_back(cell(0x202020 * (k + 1)));
    add_image_set(bench.sprites, "chars8", strip(cells), 8, 8);
    add_image_set(bench.sprites, "walls", strip({cell(0x808080), cell(0xA0A0A0)}), 8, 8);
    add_image_set(bench.sprites, "ground", cell(0x20A020), 8, 8);
    // Makes the ground known everywhere. Without it wall sides would turn black, because their
    // neighbours would count as unknown.
    world::testing::fill(bench.world, 0x10);
    // Objects added with id 2 or higher are therefore other players to the opacity rules, and a
    // shot with owner id 1 is the player's own.
    bench.world.player_id = 1;  // drawn by nobody here
    bench.defs.models.emplace("box", data::read_model(kBox).value());
  }

  // Copies of what one frame produced, so that a test can run a second frame and still compare it
  // with the first.
  struct Frame {
    std::vector<AnchoredObject> anchors;
    std::vector<render::Instance> instances;
    std::vector<render::Vertex> vertices;
  };
  // One "v.objects" phase over the sorted draw list of the bench's world.
  Frame run(const ViewParams& view) {
    // Starts the frame anew, so the instance and vertex counts cover this run alone.
    bench.renderer->begin_frame();
    std::vector<DrawItem> items;
    build_draw_list(view.camera, visible_radius(view.camera, 800, 600), bench.world, bench.defs, view.shots, items);
    DrawSortBuffers buffers;
    // The passes draw in the order they are given, so the list has to be sorted first, as the
    // tests on draw order expect.
    sort_draw_list(items, buffers);
    Frame f;
    const std::span<const AnchoredObject> anchors = draw_object_passes(bench.scene(view), items, shadow);
    // The returned span points into scratch storage that the next frame overwrites, so the anchors
    // are copied out.
    f.anchors.assign(anchors.begin(), anchors.end());
    f.instances = bench.renderer->instances;
    f.vertices = bench.renderer->vertices;
    return f;
  }
  Frame run() { return run(bench.view()); }

  std::array<float, 4> uv(render::SpriteRect rect) const { return page_uv(*bench.renderer.renderer, rect); }
  // The rectangle of a cell as it lies in the sheet, for things drawn without the redraw step:
  // flat objects, walls and models.
  std::array<float, 4> cell_uv(std::string_view set, uint32_t k) const {
    return uv(*sheet_atlas_rect(bench.sprites.sheets, *image_set_cell_region(bench.sprites, set, k)));
  }
  // Where the redraw cache put the enlarged picture of a chars8 cell.
  std::array<float, 4> redrawn_uv(uint32_t k) const {
    const SheetRegion region = *image_set_cell_region(bench.sprites, "chars8", k);
    // Matches on the region alone and takes the first entry found, whatever its size. That suits
    // tests in which a cell is redrawn at a single size.
    for (const auto& [key, entry] : bench.redraw.sprites) {
      if (key.region == region) return uv(entry.sprite.rect);
    }
    // Reports the failure and returns zeros, so the comparison in the calling test fails as well
    // instead of crashing.
    ADD_FAILURE() << "cell " << k << " was not redrawn";
    return {};
  }
  // Vertices carry their rectangle as origin and extent in fractions of the page, so the third and
  // fourth values are width and height, not the far corner.
  std::array<float, 4> vertex_rect(render::SpriteRect r) const {
    const auto page = static_cast<float>(bench.renderer.renderer->page_size);
    return {r.x / page, r.y / page, r.w / page, r.h / page};
  }
};

// The slime stands highest on the screen and would come first if only the sort order counted.
// Being neither flat nor drawn under, it has to come after the rug, the puddle and its own shadow.
TEST_F(ObjectPasses, DrawUnderObjectsComeFirstOnceAndWithoutShadows) {
  bench.add(2, "Slime", 8.5, 7.5);   // highest on the screen
  bench.add(3, "Rug", 8.5, 9.5);     // lowest
  bench.add(4, "Puddle", 9.5, 9.5);  // lowest
  const Frame f = run();
  // Rug, puddle, shadow and slime make four quads. A shadow for either of the first two would make
  // it five.
  ASSERT_EQ(f.instances.size(), 4u);
  EXPECT_EQ(f.instances[0].uv, cell_uv("chars8", 2));  // flat, straight from the sheet
  EXPECT_EQ(f.instances[1].uv, redrawn_uv(3));
  ASSERT_TRUE(shadow);
  EXPECT_EQ(f.instances[2].uv, uv(*shadow));  // the slime's only
  EXPECT_EQ(f.instances[3].uv, redrawn_uv(1));
  // The rug is missing here because a flat object gives no anchor. The other two are listed in the
  // order they were drawn.
  ASSERT_EQ(f.anchors.size(), 2u);
  EXPECT_EQ(f.anchors[0].object->id, 4u);
  EXPECT_EQ(f.anchors[1].object->id, 2u);
}

// Looks at the shadow quad alone over a table of sizes, zoom levels, opacities and settings.
TEST_F(ObjectPasses, ShadowsScaleWithSizeAndTakeTheirColourAndFade) {
  struct Case {
    const char* what;
    const char* type;
    world::StatTable stats;
    double tile_size;
    bool shadows;
    float player_opacity;
    // The full width and height, twice what shadow_extent returns. Size 200 gives f = 2 and half
    // extents of 60 by 30, so 120 by 60. Stat 2 at 50 replaces that Size and gives f = 0.5, so 30
    // by 15.
    std::optional<std::array<float, 2>> extent;  // none: no shadow
    std::array<float, 4> mul;
  };
  const std::array<float, 4> tint{0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1};
  const std::array<float, 4> black{0, 0, 0, 1};
  const auto none = std::nullopt;
  const Case cases[] = {
      {"Size 200", "Giant", {}, 50, true, 1, std::array<float, 2>{120, 60}, tint},
      {"Size 200 at s = 2", "Giant", {}, 100, true, 1, std::array<float, 2>{240, 120}, tint},
      {"stat 2 before Size", "Giant", {{2, 50}}, 50, true, 1, std::array<float, 2>{30, 15}, tint},
      {"ShadowSize 0", "Flat", {}, 50, true, 1, none, black},
      {"negative ShadowSize", "Sunken", {}, 50, true, 1, none, black},
      {"shadows off", "Giant", {}, 50, false, 1, none, black},
      {"faded other player", "Hero", {}, 50, true, 0.5f, std::array<float, 2>{60, 30}, {0, 0, 0, 0.5f}},
      {"hidden other player", "Hero", {}, 50, true, 0, none, black},
  };
  for (const Case& c : cases) {
    // Uses the same id in every case, so the object takes the place of the one before and a single
    // shadow is expected.
    bench.add(2, c.type, 9.5, 8.5, c.stats);
    ViewParams v = bench.view();
    v.camera.tile_size = c.tile_size;
    v.shadows = c.shadows;
    v.player_opacity = c.player_opacity;
    const Frame f = run(v);
    // Holds for the cases without a shadow too, since the disc is packed whether or not anything
    // uses it.
    ASSERT_TRUE(shadow);
    std::vector<render::Instance> shadows;
    // The object's own sprite is among the instances as well, so the shadow is picked out by its
    // rectangle.
    std::copy_if(f.instances.begin(), f.instances.end(), std::back_inserter(shadows),
                 [&](const render::Instance& i) { return i.uv == uv(*shadow); });
    if (!c.extent) {
      EXPECT_TRUE(shadows.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(shadows.size(), 1u) << c.what;
    const auto [w, h] = *c.extent;
    const ScreenPoint foot = world_to_screen(v.camera, 9.5, 8.5);
    // The quad starts half its size left of and above the foot point, so its centre lies on the
    // foot.
    EXPECT_FLOAT_EQ(shadows[0].origin[0], static_cast<float>(foot.x) - w / 2) << c.what;
    EXPECT_FLOAT_EQ(shadows[0].origin[1], static_cast<float>(foot.y) - h / 2) << c.what;
    EXPECT_EQ(shadows[0].axes, (std::array<float, 4>{w, 0, 0, h})) << c.what;
    EXPECT_EQ(shadows[0].mul, c.mul) << c.what;
  }
}

// Packing again on every frame would fill the atlas, so the test counts texture uploads over
// several frames.
TEST_F(ObjectPasses, TheShadowTextureIsPackedOnceAndKeptInItsSlot) {
  bench.add(2, "Slime", 9.5, 8.5);
  // Recognises the disc by its size of 64 by 64. The count from before the first run is taken off,
  // in case the setup wrote a texture of that size.
  auto shadow_uploads = [&] {
    return std::count_if(bench.renderer.device->texture_writes.begin(),
                         bench.renderer.device->texture_writes.end(),
                         [](const auto& write) { return write.w == 64 && write.h == 64; });
  };
  const auto before = shadow_uploads();
  run();
  ASSERT_TRUE(shadow);
  const render::SpriteRect packed = *shadow;
  EXPECT_EQ(packed.w, 64);
  EXPECT_EQ(packed.h, 64);
  EXPECT_EQ(shadow_uploads(), before + 1);
  const Frame again = run();
  EXPECT_EQ(shadow, packed);
  EXPECT_EQ(shadow_uploads(), before + 1);
  // With no draw-under object in the world, the shadow is the first quad of the frame.
  EXPECT_EQ(again.instances[0].uv, uv(packed));

  // A slot that already holds a rectangle is used as it is.
  shadow = render::SpriteRect{0, 1000, 2000, 64, 64};
  const Frame kept = run();
  EXPECT_EQ(kept.instances[0].uv, uv(render::SpriteRect{0, 1000, 2000, 64, 64}));
  EXPECT_EQ(shadow_uploads(), before + 1);
}

// Checks which sides of a lone wall are drawn, their place and shade, and that the top follows
// them.
TEST_F(ObjectPasses, WallBlocksShowTheSidesThatFaceTheViewerThenTheTop) {
  struct Side {
    std::array<float, 2> origin;
    std::array<float, 4> axes;
    float shade;
  };
  struct Case {
    double angle;
    std::vector<Side> sides;
  };
  // At half a radian these are about 23.97 and 43.88 pixels. The south edge becomes (-43.88,
  // 23.97) and the west edge (-23.97, -43.88). Both run to the left and are drawn, while the north
  // and east edges run to the right and are not.
  const double a = 0.5, s = std::sin(a) * 50, c = std::cos(a) * 50;
  // screen(x, y, 1) of the wall's corners relative to the view centre (8, 8).
  auto at = [&](double angle, double x, double y) {
    // Spells out the camera, because the expected corners are needed for both angles before any
    // view is made.
    const ViewCamera cam{8, 8, angle, 50, 400, 300, std::sin(angle), std::cos(angle)};
    const ScreenPoint p = world_to_screen(cam, x, y, 1);
    return std::array<float, 2>{static_cast<float>(p.x), static_cast<float>(p.y)};
  };
  const Case cases[] = {
      // Only the south side: its top edge runs from (6, 6) to (5, 6), right to left.
      {0, {{at(0, 6, 6), {-50, 0, 0, 50}, 0.75f}}},
      // Turned, the west side shows too.
      {a,
       {{at(a, 6, 6), {static_cast<float>(-c), static_cast<float>(s), 0, 50}, 0.75f},
        {at(a, 5, 6),
         {static_cast<float>(-s), static_cast<float>(-c), 0, 50},
         shade_of(0.2672612419124244)}}},
  };
  bench.add(2, "Stone Wall", 5.5, 5.5);
  for (const Case& k : cases) {
    ViewParams v = bench.view();
    // The camera holds the angle along with its sine and cosine, so all three have to be changed
    // together.
    v.camera.angle = k.angle;
    v.camera.sin = std::sin(k.angle);
    v.camera.cos = std::cos(k.angle);
    const Frame f = run(v);
    // The extra one is the top, which is drawn at both angles.
    ASSERT_EQ(f.instances.size(), k.sides.size() + 1) << k.angle;
    for (size_t i = 0; i < k.sides.size(); ++i) {
      const render::Instance& side = f.instances[i];
      EXPECT_FLOAT_EQ(side.origin[0], k.sides[i].origin[0]) << k.angle << " side " << i;
      EXPECT_FLOAT_EQ(side.origin[1], k.sides[i].origin[1]) << k.angle << " side " << i;
      // Compared with a tolerance, because the axes are differences of float screen positions in
      // the hundreds, which lose some of the last digits.
      for (int j = 0; j < 4; ++j)
        EXPECT_NEAR(side.axes[j], k.sides[i].axes[j], 1e-4) << k.angle << " side " << i;
      EXPECT_EQ(side.uv, cell_uv("walls", 0));
      const float shade = k.sides[i].shade;
      EXPECT_EQ(side.mul, (std::array<float, 4>{shade, shade, shade, 1})) << k.angle << " side " << i;
    }
    const render::Instance& top = f.instances.back();
    // The wall stands at 5.5, 5.5, and its top starts at the whole coordinates of its square, 5,
    // 5.
    EXPECT_EQ(top.origin, at(k.angle, 5, 5)) << k.angle;
    EXPECT_EQ(top.uv, cell_uv("walls", 1));
    const float shade = shade_of(0.5345224838248488);
    EXPECT_NEAR(shade, 0.8836, 1e-4);
    EXPECT_EQ(top.mul, (std::array<float, 4>{shade, shade, shade, 1})) << k.angle;
  }
}

// Changes what lies south of a wall and looks at the south side only, the one that faces the
// viewer at camera angle 0.
TEST_F(ObjectPasses, AWallSideIsBlackNextToAnotherWallOrTheUnknown) {
  struct Case {
    const char* what;
    double wall_y;
    const char* neighbour;  // on the square south of the wall; null for none
    bool known;             // the south square's ground is known
    bool black;
  };
  const Case cases[] = {
      {"open ground", 5.5, nullptr, true, false},
      {"a static object that is no wall", 5.5, "Boulder", true, false},
      {"another wall", 5.5, "Stone Wall", true, true},
      {"a connected wall", 5.5, "Keep Wall", true, true},
      {"an unknown square", 5.5, nullptr, false, true},
      {"the map's edge", 15.5, nullptr, true, true},
  };
  for (const Case& c : cases) {
    // A new world for each case, so that neighbours and ground from the case before can't affect
    // this one.
    bench.world = world::testing::make_world(16, 16);
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 16; ++x)
        if (c.known || !(x == 5 && y == 6)) bench.world.set_tile(x, y, 0x10);
    bench.add(2, "Stone Wall", 5.5, c.wall_y);
    // Stat 41 holds the connection code. Keep Wall needs it to have a mesh, and it is set on the
    // other neighbours as well.
    if (c.neighbour) bench.add(3, c.neighbour, 5.5, c.wall_y + 1, {{41, 0x02020202}});
    const Frame f = run();
    // The wall's south side: from (6, y + 1) to (5, y + 1) at height 1.
    const ScreenPoint from = world_to_screen(bench.camera, 6, c.wall_y + 0.5, 1);
    // Found by its exact origin and axes, since the top and a neighbouring wall's quads are in the
    // list too. Keep Wall adds triangles, which go to the vertices instead.
    const auto side = std::find_if(f.instances.begin(), f.instances.end(), [&](const render::Instance& i) {
      return i.origin == std::array<float, 2>{static_cast<float>(from.x), static_cast<float>(from.y)} &&
             i.axes == std::array<float, 4>{-50, 0, 0, 50};
    });
    ASSERT_NE(side, f.instances.end()) << c.what;
    if (c.black) {
      EXPECT_EQ(side->uv, uv(bench.renderer->white)) << c.what;
      EXPECT_EQ(side->mul, (std::array<float, 4>{0, 0, 0, 1})) << c.what;
    } else {
      EXPECT_EQ(side->uv, cell_uv("walls", 0)) << c.what;
      EXPECT_EQ(side->mul, (std::array<float, 4>{0.75f, 0.75f, 0.75f, 1})) << c.what;
    }
  }
}

// Follows one wall through the mesh cache: kept while its code stays the same, rebuilt when the
// code changes, and dropped along with the map.
TEST_F(ObjectPasses, ConnectedMeshesFollowTheirCodeAndLeaveWithTheWorld) {
  bench.add(2, "Keep Wall", 5.5, 5.5, {{41, 0x02020202}});
  const ConnectedMeshCache& meshes = bench.ground_tiles.meshes;
  const Frame dot = run();
  EXPECT_FALSE(dot.vertices.empty());
  ASSERT_TRUE(meshes.find(2));
  // Comparing addresses later shows whether the mesh was kept or built again, which its shape
  // alone could not.
  const ConnectedMesh* first = meshes.find(2)->mesh.get();
  EXPECT_EQ(meshes.find(2)->code, 0x02020202);

  run();
  EXPECT_EQ(meshes.find(2)->mesh.get(), first);
  // Removed and added again with the same id, code and type: the same mesh.
  bench.world.remove_object(2);
  bench.add(2, "Keep Wall", 5.5, 5.5, {{41, 0x02020202}});
  run();
  EXPECT_EQ(meshes.find(2)->mesh.get(), first);

  bench.world.objects.at(2).stats[41] = 0x01020202;  // joined to the north now
  // The new code has to replace both the cached entry and the drawn shape, so the code, the
  // address and the corners are all checked.
  const Frame line = run();
  EXPECT_EQ(meshes.find(2)->code, 0x01020202);
  EXPECT_NE(meshes.find(2)->mesh.get(), first);
  auto corners = [](const Frame& f) {
    std::vector<std::array<float, 2>> points;
    for (const render::Vertex& v : f.vertices) points.push_back(v.pos);
    return points;
  };
  EXPECT_NE(corners(line), corners(dot));

  bench.world.objects.at(2).stats.erase(41);  // no code: nothing drawn
  // Without stat 41 the item has no neighbours to go by, and the pass skips it even though an
  // earlier mesh was built for it.
  EXPECT_TRUE(run().vertices.empty());

  // A new map drops every mesh of the old one.
  bench.world = world::testing::make_world(16, 16);
  world::testing::fill(bench.world, 0x10);
  // The new world holds no objects, so an empty cache shows that the old mesh was dropped and that
  // nothing took its place.
  run();
  EXPECT_EQ(meshes.size(), 0u);
}

TEST_F(ObjectPasses, ModelFacesAreLitTexturedOrPlainAndTurnedAwayOnesSkipped) {
  bench.add(2, "Crate", 8.5, 8.5);
  // Two visible faces of four corners make two triangles each, so 12 vertices. The reversed top
  // goes from (400, 325) to (450, 325) with its last corner at (400, 275), which gives a cross
  // product of -2500, and it is skipped.
  const Frame f = run();
  // The side (lowest) comes first in the mesh, then the top; the turned-away top is left out.
  ASSERT_EQ(f.vertices.size(), 12u);
  // The side's normal points along y and the top's along z, so each takes that part of the light:
  // about 0.950 for the side and 0.884 for the top.
  const float side = shade_of(0.8017837257372732), top = shade_of(0.5345224838248488);
  const render::SpriteRect picture =
      *sheet_atlas_rect(bench.sprites.sheets, *image_set_cell_region(bench.sprites, "chars8", 5));
  for (size_t i = 0; i < 6; ++i) {
    const render::Vertex& v = f.vertices[i];
    EXPECT_EQ(v.rect, vertex_rect(bench.renderer->white)) << i;
    // A face without texture takes the Crate's colour 0x804020, each part darkened by the shade,
    // on the white block.
    EXPECT_FLOAT_EQ(v.mul[0], side * (0x80 / 255.0f)) << i;
    EXPECT_FLOAT_EQ(v.mul[1], side * (0x40 / 255.0f)) << i;
    EXPECT_FLOAT_EQ(v.mul[2], side * (0x20 / 255.0f)) << i;
    EXPECT_EQ(v.mul[3], 1) << i;
    EXPECT_EQ(v.wrap, 0) << i;
  }
  for (size_t i = 6; i < 12; ++i) {
    const render::Vertex& v = f.vertices[i];
    EXPECT_EQ(v.rect, vertex_rect(picture)) << i;
    EXPECT_FLOAT_EQ(v.mul[0], top) << i;
    EXPECT_FLOAT_EQ(v.mul[2], top) << i;
  }
  // The side's foot runs along y = 9 on the ground; the top's first triangle is its fan's first.
  EXPECT_EQ(f.vertices[0].pos, (std::array<float, 2>{400, 325}));
  // The wall of the box is half a unit high, so at 50 pixels per tile its upper edge at 325 lies
  // 25 above its foot at 350.
  EXPECT_EQ(f.vertices[1].pos, (std::array<float, 2>{450, 325}));
  EXPECT_EQ(f.vertices[2].pos, (std::array<float, 2>{450, 350}));
  EXPECT_EQ(f.vertices[6].pos, (std::array<float, 2>{400, 275}));
  EXPECT_EQ(f.vertices[8].pos, (std::array<float, 2>{450, 325}));
  // The fan begins with corners 0, 1 and 2 of the face, so vertices 7 and 8 carry the second and
  // third vt lines.
  EXPECT_EQ(f.vertices[7].uv, (std::array<float, 2>{1, 0}));
  EXPECT_EQ(f.vertices[8].uv, (std::array<float, 2>{1, 1}));
}

// Reads the chosen size from the redraw cache's key, and the alpha and place from the quad.
TEST_F(ObjectPasses, ShotsTakeTheirSizeAndThePetLook) {
  struct Case {
    const char* what;
    const char* owner;
    int32_t projectile;
    int32_t owner_id;
    bool enemy;
    // The value given to pet_shot_look: 0 leaves size and alpha alone, 1 draws at 0.6 of the size
    // with reduced alpha.
    uint8_t look;
    // The cells are 8 pixels wide, so the reduction for wide pictures doesn't apply. Size 100 at a
    // scale of 0.6 gives 60.
    int32_t size;
    float alpha;
  };
  const Case cases[] = {
      {"no size anywhere", "Archer", 0, 5, true, 0, 100, 1},
      {"the projectile's size", "Archer", 1, 5, true, 0, 80, 1},
      {"the owner's Size", "Big Archer", 0, 5, true, 0, 150, 1},
      {"another player's pet, Subtle", "Familiar", 0, 7, false, 1, 60, 0.35f},
      {"the player's own, Subtle", "Familiar", 0, 1, false, 1, 60, 0.55f},
      {"another player's pet, Normal", "Familiar", 0, 7, false, 0, 100, 1},
      {"an enemy's Character shot, Subtle", "Familiar", 0, 7, true, 1, 100, 1},
      {"an ally's shot of another class, Subtle", "Archer", 0, 7, false, 1, 100, 1},
  };
  for (const Case& c : cases) {
    // Emptied so that the one entry found after the run is sure to belong to this case.
    bench.redraw.sprites.clear();
    bench.world.projectiles = {world::LiveProjectile::make(c.owner_id, 1, bench.type(c.owner), c.projectile,
                                                           0, 0, 9.5, 8.5, 1, 10, c.enemy)};
    // The shot is drawn at its current position, which is set by hand here because no movement
    // step runs.
    bench.world.projectiles[0].current_x = 9.5;
    bench.world.projectiles[0].current_y = 8.5;
    ViewParams v = bench.view();
    v.shots.pet_shot_look = c.look;
    const Frame f = run(v);
    ASSERT_EQ(f.instances.size(), 1u) << c.what;
    ASSERT_EQ(bench.redraw.sprites.size(), 1u) << c.what;
    const auto& [key, entry] = *bench.redraw.sprites.begin();
    const RedrawnSprite& sprite = entry.sprite;
    EXPECT_EQ(key.size, c.size) << c.what;
    EXPECT_TRUE(key.centred) << c.what;
    const render::Instance& i = f.instances[0];
    EXPECT_FLOAT_EQ(i.mul[3], c.alpha) << c.what;
    // Centred on the projectile at its height of half a unit.
    const auto w = static_cast<float>(sprite.width), h = static_cast<float>(sprite.height);
    // Nothing turns the shot, so the axes are simply (w, 0) and (0, h) and the quad starts half a
    // picture left of and above the centre.
    EXPECT_FLOAT_EQ(i.origin[0], 475 - w / 2) << c.what;
    EXPECT_FLOAT_EQ(i.origin[1], 300 - h / 2) << c.what;
    EXPECT_FLOAT_EQ(i.axes[0], w) << c.what;
    EXPECT_FLOAT_EQ(i.axes[3], h) << c.what;
  }
}

// Checks the black square and the coloured one on top of it, both centred on the particle.
TEST_F(ObjectPasses, PlainParticlesAreABorderedSquareOfTheirSize) {
  struct Case {
    const char* what;
    uint32_t kind;
    double size;
    int32_t remaining;
    double tile_size;
    float side;    // of the coloured square; 0: only the border
    float border;  // the black square's side
  };
  // The coloured side is floor(size / 100 × 5) × s, and the border adds s on both sides: size 200
  // gives 10 and 12. Halfway through its life, kind 1 counts as size 100 and gives 5 and 7. Size
  // 10 gives 0.5, floored to 0, so only a border of 2 remains. At s = 2, size 100 gives 10 and 14.
  const Case cases[] = {
      {"size 200", 0, 200, 1000, 50, 10, 12},
      {"kind 1 halfway through its life", 1, 200, 500, 50, 5, 7},
      {"size 10: only the border", 0, 10, 1000, 50, 0, 2},
      {"size 100 at s = 2", 0, 100, 1000, 100, 10, 14},
  };
  for (const Case& c : cases) {
    EffectParticle p;
    p.kind = c.kind;
    p.x = 9.5, p.y = 8.5, p.z = 0.2;
    p.size = c.size;
    p.colour = 0xFF8000;
    p.alpha = 0.5f;
    p.life = 1000;
    p.remaining = c.remaining;
    ViewCamera camera = bench.camera;
    camera.tile_size = c.tile_size;
    bench.renderer->begin_frame();
    draw_particles(camera, *bench.renderer, std::vector<EffectParticle>{p});
    const std::vector<render::Instance>& drawn = bench.renderer->instances;
    // A coloured square without size isn't pushed, so only the border is counted then.
    ASSERT_EQ(drawn.size(), c.side > 0 ? 2u : 1u) << c.what;
    const ScreenPoint at = world_to_screen(camera, 9.5, 8.5, 0.2);
    const auto x = static_cast<float>(at.x), y = static_cast<float>(at.y);
    EXPECT_EQ(drawn[0].uv, uv(bench.renderer->white)) << c.what;
    EXPECT_EQ(drawn[0].origin, (std::array<float, 2>{x - c.border / 2, y - c.border / 2})) << c.what;
    EXPECT_EQ(drawn[0].axes, (std::array<float, 4>{c.border, 0, 0, c.border})) << c.what;
    // The border has 0.6 of the particle's own alpha, so 0.3 here.
    EXPECT_EQ(drawn[0].mul, (std::array<float, 4>{0, 0, 0, 0.6f * 0.5f})) << c.what;
    if (c.side == 0) continue;
    EXPECT_EQ(drawn[1].origin, (std::array<float, 2>{x - c.side / 2, y - c.side / 2})) << c.what;
    EXPECT_EQ(drawn[1].axes, (std::array<float, 4>{c.side, 0, 0, c.side})) << c.what;
    EXPECT_EQ(drawn[1].mul, (std::array<float, 4>{1, 0x80 / 255.0f, 0, 0.5f})) << c.what;
  }
  // Kind 3 without an animation draws nothing, not even the border that a particle of size 0 would
  // get.
  EffectParticle hidden;
  hidden.kind = 3;
  hidden.size = 100;
  bench.renderer->begin_frame();
  draw_particles(bench.camera, *bench.renderer, std::vector<EffectParticle>{hidden});
  EXPECT_TRUE(bench.renderer->instances.empty());
}

}  // namespace
}  // namespace qlm::app

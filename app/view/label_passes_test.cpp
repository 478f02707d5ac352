/*
 * Runs the label phases over small worlds and judges them by the sprite records they push: how
 * many there are, where they lie, or whether they equal another frame's bit for bit. LabelPasses
 * builds and sorts a real draw list for each frame, so the passes see what the object phases would
 * hand them. The tests of kept names and bars draw several frames in a row through the same view
 * caches and compare each with a frame drawn without kept records. The order of frames within such
 * a test is therefore part of what it checks.
 */
#include "view/label_passes.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "view/view_fixture.hpp"
#include "world/test_world.hpp"

namespace qlm::app {
namespace {

using namespace testing;
using world::condition_bit;
using world::ConditionEffect;

// The portals vary what earns a name: the class, a direct NexusPortal child, ShowName. Hall has
// the child but another class, and Deep Nexus has it one level too deep.
const char* kLabelObjects = R"(
  <Object type="0x0501" id="Hero"><Class>Player</Class><Player/><Texture><File>objects</File><Index>0</Index></Texture></Object>
  <Object type="0x0502" id="Slime"><Enemy/><Texture><File>objects</File><Index>0</Index></Texture></Object>
  <Object type="0x0503" id="Nexus"><Class>Portal</Class><NexusPortal/><Texture><File>objects</File><Index>4</Index></Texture></Object>
  <Object type="0x0504" id="Door"><Class>Portal</Class><Texture><File>objects</File><Index>4</Index></Texture></Object>
  <Object type="0x0505" id="Named Door"><Class>Portal</Class><ShowName/>
    <Texture><File>objects</File><Index>4</Index></Texture></Object>
  <Object type="0x0506" id="Hall"><Class>GuildHallPortal</Class><NexusPortal/>
    <Texture><File>objects</File><Index>4</Index></Texture></Object>
  <Object type="0x0507" id="Deep Nexus"><Class>Portal</Class><Inner><NexusPortal/></Inner>
    <Texture><File>objects</File><Index>4</Index></Texture></Object>
)";

// The label phases over the project's own fonts and icon sheets, with definitions of their own.
struct LabelPasses : ::testing::Test {
  Graphics& graphics = asset_graphics();
  data::Definitions defs = world::testing::make_defs("", kLabelObjects);
  world::World world = world::testing::make_world(16, 16);
  Effects effects;
  std::vector<FloatingText> texts;

  // Object 1 is the player's own, so tests give other objects ids from 2 up.
  void SetUp() override { world.player_id = 1; }

  ViewParams view() const {
    return ViewParams{.camera = ViewCamera{8, 8, 0, 50, 400, 300, 0, 1},
                      .sprites = graphics.sprites,
                      .definitions = defs,
                      .world = world,
                      .effects = effects,
                      .floating_texts = texts,
                      .speech_balloons = {}};
  }
  // Replaces whatever object has this id and writes its stats directly, not through World's own
  // updates; the tests of kept names use add_objects and tick for that. Objects share one position
  // unless the caller moves them through the returned reference.
  world::WorldObject& add(uint32_t id, std::string_view type, world::StatTable stats = {}) {
    world::WorldObject& o = world.objects[id];
    o = world::WorldObject{};
    o.id = id;
    o.type = *defs.object_type(type);
    o.x = 9.5, o.y = 8.5;
    o.stats = std::move(stats);
    return o;
  }

  // Runs one label phase over the sorted draw list; what it pushed.
  template <class Phase>
  std::vector<render::Instance> run(const ViewParams& v, std::span<const AnchoredObject> anchors,
                                    Phase phase) {
    render::Renderer& r = graphics.renderer;
    r.begin_frame();
    std::vector<DrawItem> items;
    build_draw_list(v.camera, 20, world, defs, v.shots, items);
    DrawSortBuffers buffers;
    sort_draw_list(items, buffers);
    // Each call draws with the same view caches, so a frame finds what the one before kept.
    const ObjectScene scene{v, r, graphics.redraw, asset_view_caches()};
    const LabelPainter painter{r,    graphics.sprites, graphics.fonts, graphics.glyphs, graphics.redraw, 1,
                               v.now};
    phase(scene, painter, LabelInputs{anchors, items});
    // Returned by value, so the records can still be compared after the next frame has reused the
    // list.
    return r.instances;
  }
};

TEST_F(LabelPasses, PausedObjectsShowNoConditionIcons) {
  // Three conditions whose icons the sample sheet holds.
  const uint64_t three = condition_bit(ConditionEffect::Slowed) | condition_bit(ConditionEffect::Confused) |
                         condition_bit(ConditionEffect::Armored);
  struct Case {
    uint64_t conditions;
    size_t icons;
  };
  for (const Case& c :
       {Case{three, 3}, Case{three | condition_bit(ConditionEffect::Paused), 0}, Case{0, 0}}) {
    world::WorldObject& o = add(2, "Slime");
    set_conditions(o, c.conditions);
    const AnchoredObject anchored{&o, Anchor{400, 250}, o.conditions()};
    const auto icons = run(
        view(), std::span(&anchored, 1),
        [](const auto&, const LabelPainter& p, const LabelInputs& in) { draw_condition_icon_pass(p, in); });
    ASSERT_EQ(icons.size(), c.icons) << std::hex << c.conditions;
    if (c.icons == 0) continue;
    // One row centred on the anchor, 8·n + 3 = 19 pixels apart at n = 2.
    EXPECT_EQ(icons[1].origin[0] - icons[0].origin[0], 19);
    EXPECT_EQ(icons[2].origin[0] - icons[1].origin[0], 19);
    // The middle of the three icons is centred on x = 400, so its neighbours are centred near 381
    // and 419.
    EXPECT_NEAR(icons[1].origin[0] + icons[1].axes[0] / 2, 400, 1);
  }
}

TEST_F(LabelPasses, HealthBarsFollowTheSwitchAndTheConditions) {
  struct Case {
    const char* what;
    const char* type;
    uint64_t conditions;
    bool bars_on;
    size_t rects;  // back and fill
  };
  const Case cases[] = {
      {"monster", "Slime", 0, true, 2},
      {"health bars off", "Slime", 0, false, 0},
      {"other player, bars off", "Hero", 0, false, 0},
      {"invincible", "Slime", condition_bit(ConditionEffect::Invincible), true, 0},
      {"invulnerable monster", "Slime", condition_bit(ConditionEffect::Invulnerable), true, 0},
      {"invulnerable player", "Hero", condition_bit(ConditionEffect::Invulnerable), true, 2},
  };
  for (const Case& c : cases) {
    // Stat 0 is the maximum and stat 1 the current hit points; the pass skips an object that lacks
    // either.
    set_conditions(add(2, c.type, {{0, 100}, {1, 60}}), c.conditions);
    ViewParams v = view();
    v.health_bars = c.bars_on;
    const auto bars = run(v, {}, [](const ObjectScene& s, const LabelPainter& p, const LabelInputs& in) {
      draw_health_bar_pass(s, p, in);
    });
    EXPECT_EQ(bars.size(), c.rects) << c.what;
  }
}

TEST_F(LabelPasses, DamageNumbersOffHideOnlyRedMinusTexts) {
  // A Slime gets no name, so anything pushed comes from the floating text.
  add(2, "Slime");
  struct Case {
    const char* text;
    uint32_t colour;
    int32_t object;
    bool damage_numbers;
    bool shown;
  };
  const Case cases[] = {
      {"-25", 0xFF0000, 2, true, true},   {"-25", 0xFF0000, 2, false, false},
      {"-25", 0xFF0001, 2, false, true},  {"Level up!", 0x30FF30, 2, false, true},
      {"miss", 0xFF0000, 2, false, true}, {"-25", 0xFF0000, 9, true, false},  // its object is gone
  };
  for (const Case& c : cases) {
    texts = {FloatingText{c.text, c.object, c.colour, 0, 1000}};
    ViewParams v = view();
    v.damage_numbers = c.damage_numbers;
    const auto drawn = run(v, {}, [](const ObjectScene& s, const LabelPainter& p, const LabelInputs& in) {
      draw_text_pass(s, p, in);
    });
    EXPECT_EQ(!drawn.empty(), c.shown) << c.text << " " << std::hex << c.colour << " " << c.damage_numbers;
  }
}

TEST_F(LabelPasses, NamesOfPortalsPlayersAndShowName) {
  struct Case {
    const char* what;
    uint32_t id;
    const char* type;
    bool named;
    float player_opacity;
    bool shown;
  };
  const Case cases[] = {
      {"a portal with a NexusPortal child", 2, "Nexus", true, 1, true},
      {"a portal without one", 2, "Door", true, 1, false},
      {"a portal with ShowName", 2, "Named Door", true, 1, true},
      {"NexusPortal on another class", 2, "Hall", true, 1, false},
      {"NexusPortal deeper down", 2, "Deep Nexus", true, 1, false},
      {"a nameless portal", 2, "Nexus", false, 1, false},
      {"a monster", 2, "Slime", true, 1, false},
      {"another player", 2, "Hero", true, 1, true},
      {"a hidden other player", 2, "Hero", true, 0, false},
      {"the player's own object", 1, "Hero", true, 1, false},
  };
  for (const Case& c : cases) {
    // The cases use ids 1 and 2 and add replaces only one of them, so the previous case's object
    // has to go first.
    world.objects.clear();
    world::StatTable stats;
    if (c.named) stats[31] = std::string("Tess");
    add(c.id, c.type, stats);
    ViewParams v = view();
    v.player_opacity = c.player_opacity;
    const auto drawn = run(v, {}, [](const ObjectScene& s, const LabelPainter& p, const LabelInputs& in) {
      draw_text_pass(s, p, in);
    });
    EXPECT_EQ(!drawn.empty(), c.shown) << c.what;
  }
}

// Compares bit by bit, so even the smallest rounding difference in a coordinate counts. Empty
// lists are settled first, because their data pointers may be null, which memcmp must not be
// given.
bool same_records(std::span<const render::Instance> a, std::span<const render::Instance> b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size_bytes()) == 0);
}

// Kept names must draw what names worked out afresh draw (objects of revision 0 are never kept).
struct KeptNames : LabelPasses {
  std::vector<render::Instance> names() {
    return run(view(), {}, [](const ObjectScene& s, const LabelPainter& p, const LabelInputs& in) {
      draw_text_pass(s, p, in);
    });
  }
  // Draws the names with every revision set to 0, which sends each object past the cache to a
  // newly made label, then puts the revisions back. The second loop relies on meeting the objects
  // in the order of the first, so none may be added or removed in between.
  std::vector<render::Instance> afresh() {
    std::vector<uint64_t> revisions;
    for (auto& [id, o] : world.objects) revisions.push_back(std::exchange(o.revision, 0));
    std::vector<render::Instance> drawn = names();
    size_t k = 0;
    for (auto& [id, o] : world.objects) o.revision = revisions[k++];
    return drawn;
  }
  // Sends one object's stats through the world's tick handling, so that its revision moves and its
  // kept label goes stale.
  void tick(int32_t id, std::vector<proto::StatEntry> stats) {
    world.apply_tick({1, 0, {proto::ObjectStatus{id, 9.5f, 8.5f, proto::StatList(stats.begin(), stats.end())}}}, 0);
  }
  // The cache that run draws with. Its count is that of the latest frame, so read it straight
  // after names(), before afresh() draws another.
  NameLabelCache& cache() { return asset_view_caches().names; }
};

// A balloon is read over the names around its speaker: it is drawn after every name.
TEST_F(LabelPasses, SpeechBalloonsLieOverTheNames) {
  add(2, "Hero", {{31, std::string("Tess")}});
  add(3, "Hero", {{31, std::string("Bram")}}).y = 8.0;
  const auto text_pass = [](const ObjectScene& s, const LabelPainter& p, const LabelInputs& in) {
    draw_text_pass(s, p, in);
  };
  const std::vector<render::Instance> names = run(view(), {}, text_pass);
  ASSERT_FALSE(names.empty());
  const std::vector<SpeechBalloon> said{{.text = "over here",
                                         .object = 3,
                                         .fill = 0xFFFFFF,
                                         .border = 0,
                                         .text_colour = 0x123456,
                                         .start = 0,
                                         .duration = 5000}};
  ViewParams v = view();
  v.speech_balloons = said;
  const std::vector<render::Instance> drawn = run(v, {}, text_pass);
  ASSERT_GT(drawn.size(), names.size());
  // The balloon may only add records after the names, so the leading records must be those of the
  // frame without it.
  EXPECT_TRUE(same_records(std::span(drawn).first(names.size()), names)) << "the names come first";
  const render::Renderer& r = graphics.renderer;
  // Triangles sit in batches of their own, so the order of sprite records alone does not show what
  // the body covers. From the first triangle batch on, no sprite batch may start within the names'
  // records.
  const auto body = std::find_if(r.batches.begin(), r.batches.end(), [](const render::Batch& b) {
    return b.kind == render::BatchKind::Triangles;
  });
  ASSERT_NE(body, r.batches.end());
  EXPECT_TRUE(std::none_of(body, r.batches.end(), [&](const render::Batch& b) {
    return b.kind == render::BatchKind::Sprites && b.start < names.size();
  })) << "the balloon's body lies over every name";
}

TEST_F(KeptNames, ChangeWithTheNameTheStarAndTheRelation) {
  using world::testing::int_stat;
  using world::testing::text_stat;
  const int32_t hero = static_cast<int32_t>(*defs.object_type("Hero"));
  world::testing::add_objects(
      world, defs,
      {world::testing::new_object(1, hero, 4.5f, 4.5f, {text_stat(31, "Me"), text_stat(62, "Guild")}),
       world::testing::new_object(2, hero, 9.5f, 8.5f, {text_stat(31, "Tess"), int_stat(30, 0)})});
  std::vector<render::Instance> before = names();
  ASSERT_FALSE(before.empty());
  EXPECT_TRUE(same_records(before, afresh()));
  EXPECT_TRUE(same_records(names(), before));
  EXPECT_EQ(cache().made_this_frame(), 0u) << "an unchanged object's label is kept";

  struct Step {
    const char* what;
    int32_t id;
    std::vector<proto::StatEntry> stats;
  };
  // The steps build on one another. The last changes only the player, so object 2 keeps its
  // revision and its label has to be remade because the context differs.
  const Step steps[] = {
      {"a new name", 2, {text_stat(31, "Bo")}},
      {"more stars: another band", 2, {int_stat(30, 60)}},
      {"a chosen name: gold", 2, {int_stat(56, 1)}},
      {"the same guild as the player", 2, {text_stat(62, "Guild")}},
      {"the player leaves the guild", 1, {text_stat(62, "Other")}},
  };
  for (const Step& step : steps) {
    tick(step.id, step.stats);
    const std::vector<render::Instance> after = names();
    // The first check proves that the step shows at all, the second that the result is right.
    // Without the first, a step with no visible effect would pass unnoticed.
    EXPECT_FALSE(same_records(after, before)) << step.what;
    EXPECT_TRUE(same_records(after, afresh())) << step.what;
    before = after;
  }
}

TEST_F(KeptNames, AKeptNameDrawnElsewhereIsItsLayoutThere) {
  using world::testing::text_stat;
  const int32_t hero = static_cast<int32_t>(*defs.object_type("Hero"));
  const int32_t hall = static_cast<int32_t>(*defs.object_type("Hall"));
  world::testing::add_objects(
      world, defs,
      {world::testing::new_object(2, hero, 9.5f, 8.5f, {text_stat(31, "Tess")}),
       world::testing::new_object(3, hall, 6.5f, 7.5f, {text_stat(31, "Guild Hall")})});
  names();
  // Half pixels and fractions of them, the rounding of the pen point and of the baseline included.
  for (const auto& [dx, dy] : {std::pair{0.013, 0.0}, {0.01, 0.01}, {-0.0537, 0.021}, {0.25, -0.1303}}) {
    // The offsets add up: x lies 0.013, then 0.023, -0.0307 and 0.2193 from its start. Writing
    // positions directly leaves the revisions alone, so no label is remade and the kept ones must
    // be placed anew.
    for (auto& [id, o] : world.objects) o.x += dx, o.y += dy;
    const std::vector<render::Instance> moved = names();
    EXPECT_EQ(cache().made_this_frame(), 0u);
    EXPECT_TRUE(same_records(moved, afresh())) << dx << ", " << dy;
  }
}

TEST_F(KeptNames, ACrowdIsNamedOverFramesWithinTheBudget) {
  const int32_t hero = static_cast<int32_t>(*defs.object_type("Hero"));
  // With 44 more than one frame may make, the crowd needs two frames.
  const size_t crowd = kNewNameLabelsPerFrame + 44;
  std::vector<proto::server::NewObject> added;
  for (size_t i = 0; i < crowd; ++i) {
    std::string name = std::to_string(i);
    // Fifteen stand in a row: i = 16 is in column 1 of row 1, at x = 1.9 and y = 1.7. Ids start at
    // 2, since the player's own Hero would not be named.
    added.push_back(world::testing::new_object(static_cast<int32_t>(i + 2), hero, 1 + float(i % 15) * 0.9f,
                                               1 + float(i / 15) * 0.7f,
                                               {world::testing::text_stat(31, std::move(name))}));
  }
  world::testing::add_objects(world, defs, std::move(added));
  // Revision 0 bypasses the cache and its budget, so this single frame names the whole crowd.
  const std::vector<render::Instance> all = afresh();
  const size_t first = names().size();
  EXPECT_EQ(cache().made_this_frame(), kNewNameLabelsPerFrame);
  EXPECT_LT(first, all.size()) << "the labels over the budget wait";
  EXPECT_TRUE(same_records(names(), all));
  EXPECT_EQ(cache().made_this_frame(), 44u);
}

}  // namespace
}  // namespace qlm::app

namespace qlm::app {
namespace {

// A name standing still is pushed as the block it was: found where the frame before left it, and
// copied again wherever it lands, frame after frame, whatever comes before it in the pass.
TEST_F(KeptNames, AStillNameIsItsRecordsWhereverItLands) {
  using world::testing::int_stat;
  using world::testing::text_stat;
  const int32_t hero = static_cast<int32_t>(*defs.object_type("Hero"));
  world::testing::add_objects(
      world, defs,
      {world::testing::new_object(2, hero, 9.5f, 8.5f, {text_stat(31, "Tess"), int_stat(30, 20)}),
       world::testing::new_object(3, hero, 6.5f, 7.5f, {text_stat(31, "Bo")})});
  // Floating texts are pushed before the names, so each added text moves the names' records
  // further along the list.
  const std::vector<FloatingText> none, one{FloatingText{"Level up!", 2, 0x30FF30, 0, 1000}},
      two{one[0], FloatingText{"+5", 3, 0x30FF30, 0, 1000}};
  std::vector<std::vector<render::Instance>> expected;
  for (const auto* state : {&none, &one, &two}) {
    texts = *state;
    expected.push_back(afresh());
  }
  // The names must land at three different places, or the frames below would never move them.
  ASSERT_LT(expected[0].size(), expected[1].size());
  ASSERT_LT(expected[1].size(), expected[2].size());
  // Frames back to back, so that each finds what the one before left in the list.
  for (size_t state : {0, 0, 0, 0, 1, 1, 0, 0, 2, 1, 1, 0, 2, 2, 0}) {
    // A repeated state lets the names be found in place; a changed one shifts them, so their
    // records have to be copied.
    texts = state == 0 ? none : state == 1 ? one : two;
    EXPECT_TRUE(same_records(names(), expected[state])) << state;
  }
  // A frame that hides the names and writes texts where they were.
  texts = two;
  ViewParams hidden = view();
  hidden.player_opacity = 0;
  // No name is drawn here, and the texts fill the part of the list where names lay, so the next
  // frame must not take that place as still holding them.
  run(hidden, {}, [](const ObjectScene& s, const LabelPainter& p, const LabelInputs& in) { draw_text_pass(s, p, in); });
  texts = none;
  EXPECT_TRUE(same_records(names(), expected[0])) << "after a frame without them";
}

}  // namespace
}  // namespace qlm::app

namespace qlm::app {
namespace {

// Health bars drawn from what the frame before drew them from are the records they were, found in
// place or copied again; any change draws them afresh.
TEST_F(LabelPasses, KeptHealthBarsAreWhatTheyWouldBeDrawnAfresh) {
  const auto bars = [&] {
    return run(view(), {}, [](const ObjectScene& s, const LabelPainter& p, const LabelInputs& in) {
      draw_health_bar_pass(s, p, in);
    });
  };
  struct State {
    int32_t hp;
    double x;
    bool second;
  };
  const State states[] = {{60, 9.5, true}, {30, 9.5, true}, {30, 9.75, true}, {30, 9.75, false}};
  const auto enter = [&](const State& state) {
    world.objects.clear();
    add(2, "Slime", {{0, 100}, {1, state.hp}}).x = state.x;
    if (state.second) add(3, "Hero", {{0, 100}, {1, 90}});
  };
  std::vector<std::vector<render::Instance>> expected;
  for (const State& state : states) {
    enter(state);
    // An empty KeptPass has page_size 0 and so holds nothing, which forces a real draw.
    asset_view_caches().health_bars = {};
    expected.push_back(bars());
    ASSERT_FALSE(expected.back().empty());
  }
  // The leading zeros cover the whole path: the first frame draws, the second draws and keeps, the
  // next two can push the kept records. The lone 2 keeps nothing, as its inputs are not repeated,
  // and the return to 0 after it must draw again.
  for (size_t k : {0, 0, 0, 0, 1, 1, 1, 2, 0, 0, 3, 3, 3, 0, 0, 0}) {
    enter(states[k]);
    EXPECT_TRUE(same_records(bars(), expected[k])) << k;
  }
}

}  // namespace
}  // namespace qlm::app

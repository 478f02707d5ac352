// The world step on a session over the scripted connection: what its hits send, sound and show,
// the texts' lifetimes, the condition texts, the camera and its saved angle, and the impacts.

#include "frame/world_step.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numbers>

#include "base/numbers.hpp"
#include "frame/frame_fixture.hpp"
#include "prefs/settings.hpp"
#include "world/condition.hpp"

namespace qlm::app {
namespace {

using ::testing::ElementsAre;
using world::ConditionEffect;
namespace client = proto::client;

// The ids stay below 256 so that each fits in the last byte of its big-endian field in the
// expected packets.
constexpr int32_t kSlimeId = 20, kChestId = 21, kBatId = 22;

// Adds three object types to the fixture's definitions. The first two have a Chest and a Quest
// child; the third has a QuestGiver child, whose name only begins like Quest and must not count.
struct WorldStep : testing::FrameFixture {
  WorldStep() {
    EXPECT_TRUE(data::load_object_defs(defs, R"(<Objects>
      <Object type="0x0700" id="Quest Chest"><Class>Character</Class><Chest/></Object>
      <Object type="0x0701" id="Boss"><Class>Character</Class><Quest/></Object>
      <Object type="0x0702" id="Questless"><Class>Character</Class><QuestGiver/></Object></Objects>)")
                    .ok());
  }
  Game& session() { return *app.session; }
  world::World& world() { return *app.session->world; }
  // The object arrives as a server Update packet over the scripted connection, so it enters the
  // world the same way as in a running game.
  void add(int32_t id, int32_t type, std::vector<proto::StatEntry> stats = {}) {
    link().push_packet(proto::server::Update{
        {}, {world::testing::new_object(id, type, 12.5f, 10.5f, std::move(stats))}, {}});
    // Takes in the packet pushed above; without this call the object would not be in the world
    // yet.
    session().update(0, defs);
  }
  std::vector<std::string> sounds() const {
    std::vector<std::string> names;
    for (const QueuedSound& s : app.session->sounds) names.push_back(s.name);
    return names;
  }
};

// Runs one list with every kind of event through report_tick_events, then checks the packets,
// sounds, texts and tally it leaves behind.
TEST_F(WorldStep, TickEventsBecomePacketsSoundsTextsAndTheQuestTally) {
  enter_game();
  add(kSlimeId, testing::kSlimeType);
  add(kChestId, 0x0700);
  add(23, 0x0701);
  add(24, 0x0702);
  // Entering the game and adding objects may leave packets and sounds, so both lists are cleared
  // to let the checks count from zero.
  link().sent.clear();
  session().sounds.clear();
  // The enemy hits hold kill flag, time, bullet id, target id and damage. Only the one on the bat
  // has the kill flag set.
  const std::vector<world::WorldEvent> events = {
      world::PlayerHitEvent{5, kSlimeId, 12},
      world::EnemyHitEvent{1, 100, 6, kBatId, 30},  // the bat is not in the world
      world::EnemyHitEvent{0, 100, 7, kSlimeId, 40},
      world::EnemyHitEvent{0, 100, 8, kChestId, 2147483647},
      world::EnemyHitEvent{0, 100, 9, kChestId, 2},  // the tally wraps
      world::EnemyHitEvent{0, 100, 10, 23, 5},
      world::EnemyHitEvent{0, 100, 11, 24, 5},
      world::OtherHitEvent{100, 12, kSlimeId, 30},
      world::SquareHitEvent{100, 13, testing::kPlayerId},
      world::GroundDamageEvent{100, 9, 10.25, 11.75},
  };
  report_tick_events(session(), events, 100, defs);

  const auto& sent = link().sent;
  // Ten events make ten packets in the same order, so an index into sent is also an index into
  // events.
  ASSERT_EQ(sent.size(), 10u);
  const auto bytes = [&](size_t k) { return proto::encode_client_packet(sent[k]); };
  // Frame: length (4), id (1), then the fields in their order.
  EXPECT_EQ(bytes(0), (proto::Bytes{0, 0, 0, 13, 34, 0, 0, 0, 5, 0, 0, 0, kSlimeId}));
  // The length counts itself: 4 for the length, 1 for the id, three fields of 4 and 1 for the kill
  // flag make 18. The packet goes out although the bat is not in the world.
  EXPECT_EQ(bytes(1), (proto::Bytes{0, 0, 0, 18, 35, 0, 0, 0, 100, 0, 0, 0, 6, 0, 0, 0, kBatId, 1}));
  EXPECT_EQ(bytes(7),
            (proto::Bytes{0, 0, 0, 21, 38, 0, 0, 0, 100, 0, 0, 0, 12, 0, 0, 0, kSlimeId, 0, 0, 0, 30}));
  EXPECT_EQ(bytes(8),
            (proto::Bytes{0, 0, 0, 17, 39, 0, 0, 0, 100, 0, 0, 0, 13, 0, 0, 0, testing::kPlayerId}));
  const auto* ground = std::get_if<client::GroundDamage>(&sent[9]);
  // The position is checked through the packet's fields rather than its bytes. Both values are
  // exact in binary, so narrowing them to float loses nothing and plain equality works.
  ASSERT_TRUE(ground);
  EXPECT_EQ(ground->time, 100);
  EXPECT_EQ(ground->x, 10.25f);
  EXPECT_EQ(ground->y, 11.75f);
  EXPECT_EQ(bytes(9)[4], 33);
  EXPECT_EQ(session().sent_counts.at("EnemyHit"), 6u) << "every hit is counted with the sent packets";

  // Six sounds for seven hits that could make one: the bat is not in the world, so its type is
  // unknown. The two chest hits and those on 23 and 24 fall back to the default sound.
  EXPECT_THAT(sounds(), ElementsAre("player/knight_hit", "monster/slime_hit", "monster/default_hit",
                                    "monster/default_hit", "monster/default_hit", "monster/default_hit"));
  std::vector<std::pair<std::string, int32_t>> texts;
  for (const FloatingText& t : session().floating_texts) {
    EXPECT_EQ(t.colour, kDamageRed);
    EXPECT_EQ(t.duration, 1000);
    texts.emplace_back(t.text, t.object);
  }
  // The bat still has its text, as that needs only the id from the event. The last text comes from
  // the ground damage and belongs to the player.
  EXPECT_THAT(
      texts, ElementsAre(std::pair<std::string, int32_t>{"-12", testing::kPlayerId},
                         std::pair<std::string, int32_t>{"-30", kBatId},
                         std::pair<std::string, int32_t>{"-40", kSlimeId},
                         std::pair<std::string, int32_t>{"-2147483647", kChestId},
                         std::pair<std::string, int32_t>{"-2", kChestId},
                         std::pair<std::string, int32_t>{"-5", 23}, std::pair<std::string, int32_t>{"-5", 24},
                         std::pair<std::string, int32_t>{"-9", testing::kPlayerId}));
  // The chest's 2147483647 plus 2 wraps to -2147483647. Object 24 is absent because QuestGiver is
  // a different child name.
  EXPECT_THAT(session().quest_chest_damage,
              ElementsAre(std::pair<const uint32_t, int32_t>{kChestId, -2147483647},
                          std::pair<const uint32_t, int32_t>{23, 5}))
      << "only definitions with a Quest or Chest child count";
}

TEST_F(WorldStep, BeforeThePlayerIsKnownTheHitsGoOutWithoutTexts) {
  enter_game();
  // Only the id is cleared and the world stays, which report_tick_events requires.
  world().player_id.reset();
  link().sent.clear();
  report_tick_events(session(), {world::PlayerHitEvent{1, 2, 3}, world::GroundDamageEvent{0, 4, 1, 1}}, 0,
                     defs);
  EXPECT_EQ(link().sent.size(), 2u);
  EXPECT_TRUE(session().floating_texts.empty());
}

TEST_F(WorldStep, TextsAndBalloonsExpireWhenTheirTimeIsOver) {
  enter_game();
  // Adding 999 passes 2147483647 and gives -2147483297, so a plain comparison of times would fail
  // here.
  const int32_t t = 2147483000;  // the frame clock wraps in between
  session().floating_texts.push_back({"-5", 1, kDamageRed, t, 1000});
  session().floating_texts.push_back({"Weak", 1, kDamageRed, t, 2000});
  session().speech.push_back({"hi", 1, 0, 0, 0, t, 1000});
  // At age 999 even the entries lasting 1000 ms are still there.
  expire_world_texts(session(), base::wrap_add(t, 999));
  EXPECT_EQ(session().floating_texts.size(), 2u);
  EXPECT_EQ(session().speech.size(), 1u);
  // At age 1000 the limit itself counts as over, so the balloon and the shorter text go while the
  // one lasting 2000 ms stays.
  expire_world_texts(session(), base::wrap_add(t, 1000));
  ASSERT_EQ(session().floating_texts.size(), 1u);
  EXPECT_EQ(session().floating_texts[0].text, "Weak");
  EXPECT_TRUE(session().speech.empty());
  expire_world_texts(session(), base::wrap_add(t, 2000));
  EXPECT_TRUE(session().floating_texts.empty());
}

TEST_F(WorldStep, GainedConditionsShowRedThenGreenButNotInAnObjectsFirstFrame) {
  enter_game();
  add(kSlimeId, testing::kSlimeType);
  world::WorldObject& slime = *world().find(kSlimeId);
  // Writes the 64 condition bits as the object's stats hold them: the low 32 in stat 29 and the
  // high 32 in stat 120. It replaces the whole set, so conditions left out are lost.
  const auto set = [&](std::initializer_list<ConditionEffect> effects) {
    uint64_t bits = 0;
    for (ConditionEffect e : effects) bits |= world::condition_bit(e);
    slime.stats[29] = int32_t(uint32_t(bits));
    slime.stats[120] = int32_t(uint32_t(bits >> 32));
  };
  // Returns the texts and empties the list, so each check sees only what was added since the last
  // one.
  const auto texts = [&] {
    std::vector<std::pair<std::string, uint32_t>> found;
    for (const FloatingText& t : session().floating_texts) found.emplace_back(t.text, t.colour);
    session().floating_texts.clear();
    return found;
  };
  set({ConditionEffect::Weak, ConditionEffect::Slowed});
  show_gained_conditions(session(), 0);
  EXPECT_TRUE(texts().empty()) << "the first frame only learns the conditions";

  set({});
  // Losing both conditions updates the known ones, so that the next frame can gain them again.
  show_gained_conditions(session(), 10);
  set({ConditionEffect::Weak, ConditionEffect::Slowed, ConditionEffect::Dead});
  show_gained_conditions(session(), 20);
  using Text = std::pair<std::string, uint32_t>;
  // Dead was gained too but has no text. Two conditions of the same colour share one text.
  EXPECT_THAT(texts(), ElementsAre(Text{"Weak, Slowed", kDamageRed}));

  set({ConditionEffect::Speedy, ConditionEffect::Slowed, ConditionEffect::Inspired,
       ConditionEffect::DexDebuff});
  show_gained_conditions(session(), 30);
  // The red text comes first although Speedy was passed first, since the order depends on the
  // colour and the condition number.
  EXPECT_THAT(texts(), ElementsAre(Text{"Dex Debuff", kDamageRed}, Text{"Speedy, Inspired", kGainGreen}))
      << "Slowed was held already";
  set({});
  show_gained_conditions(session(), 40);
  set({ConditionEffect::Speedy, ConditionEffect::Slowed, ConditionEffect::Inspired,
       ConditionEffect::DexDebuff});
  // Starting again from no conditions, the same four are now all new, so Slowed joins the red
  // text.
  show_gained_conditions(session(), 50);
  // This copy is taken before texts() empties the list, because the duration and start are checked
  // afterwards.
  const auto shown = session().floating_texts;
  EXPECT_THAT(texts(),
              ElementsAre(Text{"Slowed, Dex Debuff", kDamageRed}, Text{"Speedy, Inspired", kGainGreen}));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].duration, 2000);
  EXPECT_EQ(shown[0].start, 50);

  // The bat arrives with Weak already set. The changed set of ids also takes
  // show_gained_conditions off its in-place path and through the walk that builds a new list.
  add(kBatId, 0x0601, {{29, int32_t(world::condition_bit(ConditionEffect::Weak))}});
  show_gained_conditions(session(), 55);
  EXPECT_TRUE(texts().empty()) << "an object's first frame shows nothing";
  const auto seen = [&](uint32_t id) -> std::optional<uint64_t> {
    for (const auto& [known, conditions] : session().seen_conditions) {
      if (known == id) return conditions;
    }
    return std::nullopt;
  };
  EXPECT_EQ(seen(kBatId), world::condition_bit(ConditionEffect::Weak));

  // Removing an object changes the ids again, this time to cover an entry that has no object any
  // more.
  world().remove_object(kSlimeId);
  show_gained_conditions(session(), 60);
  EXPECT_FALSE(seen(kSlimeId)) << "objects that left are forgotten";
  EXPECT_EQ(session().seen_conditions.size(), 2u) << "the player and the bat";
}

TEST_F(WorldStep, TheCameraTurnsThreeRadiansASecondAfterAnyReset) {
  enter_game();
  Game& game = session();
  game.camera_angle = 1;
  // 200 ms at 0.003 radians per ms turn the camera by 0.6, from 1 to 1.6.
  turn_camera(game, MoveInput{.rotation = 1}, 200);
  EXPECT_DOUBLE_EQ(game.camera_angle, 1.6);
  // The old angle of 1.6 is lost in the reset, and the turn of 0.3 backwards is then taken from
  // the default angle.
  turn_camera(game, MoveInput{.rotation = -1, .reset_camera = true}, 100);
  EXPECT_DOUBLE_EQ(game.camera_angle, 7 * std::numbers::pi / 4 - 0.3);
  // Two frames with the reset held do not add up: each starts from the default, so only the last
  // 16 ms remain.
  turn_camera(game, MoveInput{.rotation = 1, .reset_camera = true}, 16);
  turn_camera(game, MoveInput{.rotation = 1, .reset_camera = true}, 16);
  EXPECT_DOUBLE_EQ(game.camera_angle, kDefaultCameraAngle + 16 * 0.003);
}

TEST_F(WorldStep, TheAngleIsSavedOncePerStop) {
  Settings settings;
  int saves = 0;
  double angle = 1;
  const auto frame = [&](double rotation) {
    angle += rotation * 0.05;
    // The returned bool adds 1 for each frame in which the settings would have to be written.
    saves += keep_camera_angle(settings, angle, rotation);
  };
  frame(0);
  EXPECT_EQ(saves, 1) << "an unset angle is written";
  // Five turning frames save nothing. The first still frame makes the second save and the next one
  // none; after three frames back, the last still frame makes the third.
  for (int k = 0; k < 5; ++k) frame(1);
  frame(0);
  frame(0);
  for (int k = 0; k < 3; ++k) frame(-1);
  frame(0);
  EXPECT_EQ(saves, 3);
  EXPECT_EQ(settings.cameraAngle, angle);
}

TEST_F(WorldStep, TheEffectBurstComesEvery500Ms) {
  EXPECT_FALSE(effect_burst_due(499, 0));
  EXPECT_TRUE(effect_burst_due(500, 0));
  // The sum wraps to -2147483296, yet the wrapping difference is still 500 and the burst is due.
  EXPECT_TRUE(effect_burst_due(base::wrap_add(2147483500, 500), 2147483500))
      << "across the wrap of the clock";
  EXPECT_FALSE(effect_burst_due(base::wrap_add(2147483500, 499), 2147483500));
}

TEST_F(WorldStep, ImpactsBecomeHitEntriesAsThePetSettingsAllow) {
  enter_game();
  // Stat 2 is the size. The bat is added without it, to check the default of 100 further down.
  add(kSlimeId, testing::kSlimeType, {{2, 140}});
  add(kBatId, 0x0601);
  Effects& effects = app.effects;
  const auto impact = [](bool pet, int32_t owner, int32_t target) {
    world::ProjectileImpact i;
    i.object_id = "Glob";
    // A target of 0 stands for a wall impact here, so one helper builds both kinds.
    i.kind = target ? world::ImpactKind::Target : world::ImpactKind::Wall;
    i.target_id = target;
    i.character = pet ? 1 : 0;
    i.owner_id = owner;
    // The kill flag is set on purpose, so that the later check on the hit's kill proves it is not
    // copied.
    i.x = 3, i.y = 4, i.angle = 0.5, i.speed = 60, i.kill = 1;
    return i;
  };
  struct Case {
    bool pet;
    int32_t owner;
    PetShotLook look;
    bool pet_shots;
    std::optional<float> alpha;  // none: no hit entry
  };
  constexpr int32_t me = testing::kPlayerId, other = 99;
  // The first row shows that shots not from a pet ignore both settings. The next three show that
  // the own pet obeys the look but not the switch, and the last four that other pets need both to
  // allow it.
  const Case cases[] = {
      {false, other, PetShotLook::Hidden, false, 1.0f},
      {true, me, PetShotLook::Normal, false, 1.0f},
      {true, me, PetShotLook::Subtle, false, 0.55f},
      {true, me, PetShotLook::Hidden, true, std::nullopt},
      {true, other, PetShotLook::Normal, false, std::nullopt},
      {true, other, PetShotLook::Normal, true, 1.0f},
      {true, other, PetShotLook::Subtle, true, 0.35f},
      {true, other, PetShotLook::Hidden, true, std::nullopt},
  };
  for (const Case& c : cases) {
    effects.hits.clear();
    effects.pet_shot_look = c.look;
    effects.pets_shots_shown = c.pet_shots;
    world().impacts.push_back(impact(c.pet, c.owner, kSlimeId));
    take_impacts(session(), effects);
    // The world's list must be empty even in the rows where no hit entry is made.
    EXPECT_TRUE(world().impacts.empty());
    ASSERT_EQ(effects.hits.size(), c.alpha ? 1u : 0u) << c.pet << " " << c.owner << " " << int(c.look);
    if (c.alpha) {
      EXPECT_FLOAT_EQ(effects.hits[0].alpha, *c.alpha);
    }
  }

  effects.hits.clear();
  // Four impacts cover a target with a size, one without, a wall, and id 55, which is not in the
  // world.
  world().impacts = {impact(false, other, kSlimeId), impact(false, other, kBatId), impact(false, other, 0),
                     impact(false, other, 55)};
  take_impacts(session(), effects);
  ASSERT_EQ(effects.hits.size(), 3u) << "the impact on a target that is gone is dropped";
  const HitEntry& hit = effects.hits[0];
  EXPECT_EQ(hit.text, "Glob");
  EXPECT_EQ(hit.object, uint32_t(kSlimeId));
  EXPECT_EQ(hit.object_type, testing::kSlimeType);
  EXPECT_EQ(hit.size, 140);
  EXPECT_EQ(hit.owner, other);
  EXPECT_EQ(hit.kill, 0) << "impacts never count as kills";
  EXPECT_EQ(hit.shot_speed, 60);
  EXPECT_EQ(effects.hits[1].size, 100) << "no size stat";
  EXPECT_FALSE(effects.hits[2].object_type) << "a wall has no type";
}

TEST_F(WorldStep, WithoutAWorldOnlyTheCameraTurns) {
  enter_game();
  session().world.reset();
  // This text lasts 1 ms and would expire at time 5000 if the step went past its test for a world,
  // so its survival shows the early return.
  session().floating_texts.push_back({"-5", 1, kDamageRed, 0, 1});
  const double before = session().camera_angle;
  step_world(session(), app.effects, FrameClock{5000, 100}, MoveInput{.rotation = 1}, defs);
  EXPECT_DOUBLE_EQ(session().camera_angle, before + 0.3);
  EXPECT_EQ(session().floating_texts.size(), 1u);
}

}  // namespace
}  // namespace qlm::app

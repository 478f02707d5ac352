// The effects phase on the session's effects with their fixed-seed generator: hit sparks, the
// emitters near the player, the screen shake and the merchant labels.

#include "frame/effects_phase.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/numbers.hpp"
#include "frame/frame_fixture.hpp"
#include "gfx/sprites.hpp"

namespace qlm::app {
namespace {

using ::testing::ElementsAre;

// The object id that add_emitter uses by default, and so the key of its state in the effects'
// emitter map.
constexpr int32_t kEmitterId = 30;

// A 2 × 1 sheet of two colours as the image set "cells" of 1 × 1 cells: cell 0 red, cell 1 blue.
Sprites two_cell_sprites() {
  Sprites sprites;
  Sheet sheet;
  sheet.image.width = 2;
  sheet.image.height = 1;
  // Two opaque RGBA pixels. Each cell has a single colour, so a spark's colour tells which cell
  // its palette came from.
  sheet.image.pixels = {0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF};
  sheet.tiles.push_back(render::SpriteRect{0, 0, 0, 2, 1});
  sheet.tile_w = 2, sheet.tile_h = 1, sheet.tiles_per_row = 1;
  sprites.sheets.push_back(std::move(sheet));
  sprites.image_sets["cells"] = ImageSet{0, 1, 1, 2, 2};
  return sprites;
}

// Supplies hits, placed objects and emitters to the effects functions. The helpers drive those
// functions directly with the fixture's own sprites, so a test does not go through run_effects.
struct EffectsPhase : testing::FrameFixture {
  Sprites sprites = two_cell_sprites();
  EffectsPhase() {
    // The later entries are edge cases: blood values that are not numbers, a texture whose image
    // set does not exist, and a class that differs from Merchant only in case. EXPECT is used
    // because a fatal ASSERT cannot return from a constructor.
    EXPECT_TRUE(data::load_object_defs(defs, R"(<Objects>
      <Object type="0x0900" id="Red Crate"><Class>GameObject</Class><Texture><File>cells</File><Index>0</Index></Texture></Object>
      <Object type="0x0901" id="Spark Bolt"><Class>Projectile</Class><Texture><File>cells</File><Index>1</Index></Texture></Object>
      <Object type="0x0902" id="Bleeder"><Texture><File>cells</File><Index>0</Index></Texture>
        <BloodProb> 1 </BloodProb><BloodColor>0x123456</BloodColor></Object>
      <Object type="0x0903" id="Dry"><Texture><File>cells</File><Index>0</Index></Texture><BloodProb>lots</BloodProb></Object>
      <Object type="0x0904" id="Ink"><Texture><File>cells</File><Index>0</Index></Texture>
        <BloodProb>2</BloodProb><BloodColor>ink</BloodColor></Object>
      <Object type="0x0905" id="Blank"><Texture><File>nowhere</File><Index>0</Index></Texture></Object>
      <Object type="0x0910" id="Merchant"><Class>Merchant</Class></Object>
      <Object type="0x0911" id="Fake Merchant"><Class>merchant</Class></Object>
    </Objects>)")
                    .ok());
  }
  Effects& effects() { return app.effects; }
  world::World& world() { return *app.session->world; }

  // Size 140 and alpha 0.5 are values a test can recognise when sparks copy them. Without a type,
  // the hit is identified by its name alone.
  HitEntry hit(std::optional<uint16_t> type, bool kill = false, std::string name = "", int32_t speed = 0) {
    HitEntry h;
    h.text = std::move(name);
    h.object_type = type;
    h.kill = kill;
    h.x = 5, h.y = 6;
    h.shot_speed = speed;
    h.size = 140;
    h.alpha = 0.5f;
    return h;
  }
  // Clears earlier particles so the count belongs to this hit, and leaves the new ones for the
  // caller to examine. The generator's state carries on from call to call.
  size_t sparks_of(HitEntry h) {
    effects().particles.clear();
    effects().hits = {std::move(h)};
    burst_hit_sparks(effects(), sprites, defs);
    EXPECT_TRUE(effects().hits.empty());
    return effects().particles.size();
  }

  // The object arrives as a server packet, which the session's update then reads into the world.
  void place(int32_t id, int32_t type, std::vector<proto::StatEntry> stats) {
    link().push_packet(
        proto::server::Update{{}, {world::testing::new_object(id, type, 12, 12, std::move(stats))}, {}});
    app.session->update(0, defs);
  }

  // An object with the given effect element, `distance` units east of the player.
  void add_emitter(const std::string& effect, double distance = 3, std::vector<proto::StatEntry> stats = {},
                   int32_t id = kEmitterId) {
    // Every call defines type 0x0A00 again, so a test that adds a second effect relies on the
    // newer definition taking over.
    const std::string xml =
        "<Objects><Object type=\"0x0A00\" id=\"Emitter\">" + effect + "</Object></Objects>";
    EXPECT_TRUE(data::load_object_defs(defs, xml).ok());
    // The player is taken to stand at (10.5, 10.5), as in emit, so a distance of 3 puts the
    // emitter at x = 13.5.
    link().push_packet(proto::server::Update{
        {}, {world::testing::new_object(id, 0x0A00, float(10.5 + distance), 10.5f, std::move(stats))}, {}});
    app.session->update(0, defs);
  }
  // Returns only the particles this step added; earlier ones stay, so repeated calls can fill the
  // list up to the cap.
  size_t emit(double dt_ms) {
    const size_t before = effects().particles.size();
    run_emitters(effects(), world(), defs, sprites, dt_ms, 10.5, 10.5);
    return effects().particles.size() - before;
  }
};

TEST_F(EffectsPhase, TheSessionStartsTheAppsEffectsAndEachSessionHasFreshOnes) {
  enter_game();
  EXPECT_EQ(app.session->effects, &app.effects);
  network.set_reader_time(10);
  link().push_packet(proto::server::VisualEffect{6, testing::kPlayerId, 0, 0, 0, 0, 0x00FF00, 0, 0});
  app.session->update(10, defs);
  EXPECT_EQ(effects().particles.size(), 10u);
  // Gives the effects values unlike their defaults, so the checks after set_session show a real
  // reset.
  effects().particles_off = true;
  effects().random_state = 77;
  effects().shake = {true, 5};
  app.set_session(Game(world::CharacterChoice{world::CharacterChoice::Load{testing::kCharId}}));
  EXPECT_EQ(app.session->effects, &app.effects);
  EXPECT_TRUE(effects().particles.empty());
  EXPECT_FALSE(effects().particles_off);
  EXPECT_EQ(effects().random_state, 0u);
  EXPECT_FALSE(effects().shake.present);
}

TEST_F(EffectsPhase, SparkCountsForAKillAHitAndANamedProjectile) {
  enter_game();
  EXPECT_EQ(sparks_of(hit(0x0900, true)), 30u);
  EXPECT_EQ(sparks_of(hit(0x0900)), 10u);
  // These are the ten sparks of the plain hit just above, as sparks_of clears the list only when
  // it starts.
  for (const EffectParticle& p : effects().particles) {
    EXPECT_EQ(p.colour, 0xFF0000u);
    EXPECT_EQ(p.size, 140);
    EXPECT_FLOAT_EQ(p.alpha, 0.5f);
    EXPECT_GE(p.life, 200);
    EXPECT_LE(p.life, 299);
    EXPECT_EQ(p.z, 0.5);
  }
  // With no object type, the name finds the projectile definition. Its sparks have size 100, not
  // the 140 of the hit.
  EXPECT_EQ(sparks_of(hit(std::nullopt, false, "Spark Bolt")), 3u);
  EXPECT_EQ(effects().particles[0].colour, 0x0000FFu);
  EXPECT_EQ(effects().particles[0].size, 100);

  // Saved to show that a hit without a known object or without colours leaves the random sequence
  // where it was.
  const uint64_t state = effects().random_state;
  EXPECT_EQ(sparks_of(hit(std::nullopt, false, "No Such Thing")), 0u);
  EXPECT_EQ(sparks_of(hit(0x0905)), 0u) << "an empty palette";
  EXPECT_EQ(effects().random_state, state) << "no draws for hits that make nothing";
}

TEST_F(EffectsPhase, SparksSpreadEvenlyOrFlyBackAgainstTheShot) {
  enter_game();
  sparks_of(hit(0x0900, false, "", 0));
  for (const EffectParticle& p : effects().particles) {
    EXPECT_LE(std::abs(p.velocity_x), 0.004);
    EXPECT_LE(std::abs(p.velocity_y), 0.004);
  }
  HitEntry shot = hit(0x0900, false, "", 600);
  shot.shot_angle = 0;  // travelling east: the sparks fly west
  sparks_of(shot);
  for (const EffectParticle& p : effects().particles) {
    // The speed lies within a fifth of 0.008, from 0.0064 to 0.0096, and is negative because the
    // shot flew east. The 1e-12 allows for rounding.
    EXPECT_LE(p.velocity_x, -0.0064 + 1e-12);
    EXPECT_GE(p.velocity_x, -0.0096 - 1e-12);
  }
  shot.kill = true;  // a kill spreads evenly whatever the shot
  sparks_of(shot);
  for (const EffectParticle& p : effects().particles) EXPECT_LE(std::abs(p.velocity_x), 0.004);
}

TEST_F(EffectsPhase, BloodTurnsThePaletteWhenTheDefinitionSaysItBleeds) {
  enter_game();
  // Collects the distinct colours of one hit, so a single-element result proves that every spark
  // had that colour.
  const auto colours = [&](uint16_t type) {
    sparks_of(hit(type));
    std::set<uint32_t> found;
    for (const EffectParticle& p : effects().particles) found.insert(p.colour);
    return found;
  };
  // The spaces around the number in BloodProb do not stop it from being read.
  EXPECT_THAT(colours(0x0902), ElementsAre(0x123456u));
  EXPECT_THAT(colours(0x0903), ElementsAre(0xFF0000u)) << "a BloodProb that is no number";
  EXPECT_THAT(colours(0x0904), ElementsAre(0x000000u)) << "a BloodColor that is no number is black";
}

TEST_F(EffectsPhase, AtTheCapOrSwitchedOffTheDrawsStillHappen) {
  enter_game();
  // The list is full before the hit, so an unchanged size with a changed generator state shows
  // that draws are made even for sparks that are not stored.
  effects().particles.assign(kMaxParticles, EffectParticle{});
  effects().hits = {hit(0x0900)};
  const uint64_t state = effects().random_state;
  burst_hit_sparks(effects(), sprites, defs);
  EXPECT_EQ(effects().particles.size(), kMaxParticles);
  EXPECT_NE(effects().random_state, state);
  effects().particles.clear();
  effects().particles_off = true;
  EXPECT_EQ(sparks_of(hit(0x0900)), 0u);
}

TEST_F(EffectsPhase, TheShakeGrowsToHalfAUnitOverTenSeconds) {
  enter_game();
  EXPECT_EQ(effects().shake_offset(100), (std::pair<double, double>{0, 0}));
  // The start is 3647 ms below the largest int32_t. The later times wrap to negative numbers, so
  // elapsed time has to come from a wrapping subtraction.
  effects().shake = {true, 2147480000};  // starts just before the clock wraps
  // Each offset is the amplitude times two draws of the effects' generator mapped to [-1, 1):
  // a twin generator gives the draws the shake must have made.
  Effects twin;
  // Copied after the call without a shake, so the twin starts exactly where the first shaken
  // offset will draw.
  twin.random_state = effects().random_state;
  // The amplitude grows in proportion to the time, 0.25 after 5000 ms, and stays at 0.5 from 10000
  // ms on. At 0 ms the offset is zero but two draws are still used.
  for (const auto& [elapsed, amplitude] : {std::pair{0, 0.0}, {5000, 0.25}, {10000, 0.5}, {60000, 0.5}}) {
    for (int k = 0; k < 50; ++k) {
      SCOPED_TRACE(elapsed);
      const auto [x, y] = effects().shake_offset(base::wrap_add(2147480000, elapsed));
      // Initialised left to right, so the first draw belongs to x and the second to y; swapping
      // them would break the match.
      const double rx = twin.random(), ry = twin.random();
      EXPECT_DOUBLE_EQ(x, amplitude * (2 * rx - 1));
      EXPECT_DOUBLE_EQ(y, amplitude * (2 * ry - 1));
    }
  }
  EXPECT_EQ(effects().random_state, twin.random_state);
}

TEST_F(EffectsPhase, StreamsEmitFiveOrSevenInAFullFrameAndDropALargerBacklog) {
  enter_game();
  add_emitter(R"(<Effect>Vent</Effect>)");
  // In exact arithmetic 200 ms would hold four intervals of 0.05 s. Rounding leaves the sum a hair
  // below zero, which lets a fifth particle out.
  EXPECT_EQ(emit(200), 5u) << "0.05 s: -0.2 plus four times 0.05 is still below 0";
  for (const EffectParticle& p : effects().particles) {
    EXPECT_EQ(p.colour, 0x26CAFFu);
    EXPECT_NEAR(p.rise * p.life, 1.0, 1e-12) << "vents always end at height 1";
  }
  // Two seconds hold about forty intervals, yet only 20 particles come: one frame's output is
  // limited.
  EXPECT_EQ(emit(2000), 20u);
  EXPECT_EQ(emit(0), 1u) << "the backlog beyond one interval was dropped";

  // The next emitter has the same object id, so the old stream state must go or it would be found
  // again.
  effects().particles.clear();
  effects().emitters.clear();
  add_emitter(R"(<Effect minRadius="0.5" maxRadius="2" rise="5">SkyBeam</Effect>)");
  EXPECT_EQ(emit(200), 7u);
  const auto& beam = std::get<emitter::Stream>(effects().emitters.at(kEmitterId));
  // The radius starts at 0.5 and grows by 5 a second: 0.5 + 5 × 0.2 = 1.5. The next step would
  // give 2.5 and is held at the maximum of 2.
  EXPECT_DOUBLE_EQ(beam.radius, 1.5);
  emit(200);
  EXPECT_DOUBLE_EQ(std::get<emitter::Stream>(effects().emitters.at(kEmitterId)).radius, 2);
  for (const EffectParticle& p : effects().particles) EXPECT_LE(std::hypot(p.x - 13.5, p.y - 10.5), 2 + 1e-9);
}

TEST_F(EffectsPhase, CustomParticlesMakeAtMostSixtyAFrameAndNeverCatchUp) {
  enter_game();
  add_emitter(
      R"(<Effect rate="1000" size="4" riseAcc="2" bitmapFile="cells" bitmapIndex="1">CustomParticles</Effect>)");
  // A rate of 1000 a second makes 200 due in 200 ms, of which 60 are made.
  EXPECT_EQ(emit(200), 60u);
  EXPECT_EQ(emit(200), 60u);
  // Counts the particles that were due, 2 × 200, and not the 120 made. The next millisecond
  // therefore owes just one.
  EXPECT_EQ(std::get<emitter::Custom>(effects().emitters.at(kEmitterId)).emitted, 400);
  EXPECT_EQ(emit(1), 1u);
  const EffectParticle& p = effects().particles.back();
  EXPECT_EQ(p.kind, 7u);
  EXPECT_EQ(p.a, 2);
  EXPECT_EQ(p.size, 80);
  ASSERT_TRUE(p.animation);
  ASSERT_EQ(p.animation->frames.size(), 1u);
  EXPECT_FLOAT_EQ(p.animation->frames[0].width, 0.2f);
}

TEST_F(EffectsPhase, BurstCountsFromTheAssetsAreBoundedByTheParticleCap) {
  enter_game();
  add_emitter(R"(<Effect amount="2147483647" life="0.5">Heart</Effect>)");
  EXPECT_EQ(emit(16), kMaxParticles) << "a ring of 2^31 - 1 stops at the cap";
  // The burst counts as done even though the cap cut it short, so it does not resume when room
  // appears.
  EXPECT_TRUE(std::holds_alternative<emitter::Spent>(effects().emitters.at(kEmitterId)));

  effects().particles.clear();
  // Removing the object and running one step prunes its spent state. Without that, the next object
  // under the same id would be taken as already burst.
  world().remove_object(kEmitterId);
  emit(16);
  add_emitter(R"(<Effect amount="2147483647">ExplosionComplex</Effect>)");
  EXPECT_EQ(emit(16), kMaxParticles);
  EXPECT_EQ(emit(16), 0u) << "a burst comes once";

  effects().particles.clear();
  world().remove_object(kEmitterId);
  emit(16);
  // An amount of zero still gives one particle.
  add_emitter(R"(<Effect amount="0">Circle</Effect>)");
  EXPECT_EQ(emit(16), 1u);
}

TEST_F(EffectsPhase, SpentBurstsAgainOnlyAfterLeavingTheOuterCircle) {
  enter_game();
  add_emitter(R"(<Effect>Snowflake</Effect>)", 21);
  EXPECT_EQ(emit(16), 6u);
  world().find(kEmitterId)->x = 10.5 + 25;  // between 22 and 26: kept, silent
  EXPECT_EQ(emit(16), 0u);
  EXPECT_TRUE(effects().emitters.contains(kEmitterId));
  // Back inside the inner circle, but the state was never dropped at 25 units, so the burst stays
  // spent.
  world().find(kEmitterId)->x = 10.5 + 21;
  EXPECT_EQ(emit(16), 0u);
  // Beyond 26 units the state is erased, which makes the next approach a first one. The gap
  // between the two circles stops a player at the edge from setting off burst after burst.
  world().find(kEmitterId)->x = 10.5 + 27;
  emit(16);
  EXPECT_FALSE(effects().emitters.contains(kEmitterId));
  world().find(kEmitterId)->x = 10.5 + 21;
  EXPECT_EQ(emit(16), 6u);
}

TEST_F(EffectsPhase, OtherPlayersPetsAndTheParticlesSwitch) {
  enter_game();
  effects().pets_effects_hidden = true;
  // Stat 143 holds the owner's object id. Only a number naming someone else hides the effect; the
  // text "99" is not read as an owner.
  add_emitter(R"(<Effect>Fountain</Effect>)", 3, {{143, 99}}, 31);
  add_emitter(R"(<Effect>Fountain</Effect>)", 3, {{143, testing::kPlayerId}}, 32);
  add_emitter(R"(<Effect>Fountain</Effect>)", 3, {{143, std::string("99")}}, 33);
  emit(200);
  EXPECT_FALSE(effects().emitters.contains(31)) << "another player's pet";
  EXPECT_TRUE(effects().emitters.contains(32)) << "the player's own pet";
  EXPECT_TRUE(effects().emitters.contains(33)) << "an owner given as text";

  effects().particles_off = true;
  effects().particles.clear();
  // Removed while particles are off, to show that the pruning pass runs even when nothing is
  // emitted.
  world().remove_object(32);
  EXPECT_EQ(emit(200), 0u);
  EXPECT_FALSE(effects().emitters.contains(32)) << "states are pruned with the particles off";
  EXPECT_TRUE(effects().emitters.contains(33));
}

TEST_F(EffectsPhase, ATimedDefinitionRestartsItsCooldownEvenWithoutItsParticle) {
  enter_game();
  add_emitter(R"(<Effect particle="nothing" cooldown="1.5">XMLEffect</Effect>)");
  EXPECT_EQ(emit(16), 0u);
  // The countdown is back at its full 1.5 s after the first step, although the named particle was
  // not found.
  EXPECT_DOUBLE_EQ(std::get<emitter::Timer>(effects().emitters.at(kEmitterId)).countdown, 1.5);
  world().remove_object(kEmitterId);
  emit(16);
  add_emitter(R"(<Effect>Unheard Of</Effect>)");
  EXPECT_EQ(emit(16), 0u);
  // An effect name that is not recognised is marked spent, so it stays silent.
  EXPECT_TRUE(std::holds_alternative<emitter::Spent>(effects().emitters.at(kEmitterId)));
}

TEST(MerchantLabels, TheStatsGiveUpToThreeLabels) {
  struct Case {
    std::vector<std::pair<uint8_t, int32_t>> stats;
    std::vector<std::string> texts;
  };
  // Covers the limits of each stat: minutes show from 0 to 5, with the largest int32_t as a
  // special case, items left show for 1 and 2, and a discount of 0 shows nothing. The last row
  // gives the stats in another order to prove that the labels keep theirs.
  const Case cases[] = {
      {{{43, 2147483647}}, {"New!"}},
      {{{43, 0}}, {"Going soon!"}},
      {{{43, 1}}, {"Going in 1 min!"}},
      {{{43, 5}}, {"Going in 5 mins!"}},
      {{{43, 6}}, {}},
      {{{43, -1}}, {}},
      {{{42, 1}}, {"1 left!"}},
      {{{42, 3}}, {}},
      {{{42, 0}}, {}},
      {{{44, 0}}, {}},
      {{{44, 40}, {42, 2}, {43, 2}}, {"Going in 2 mins!", "2 left!", "40% off!"}},
  };
  for (const Case& c : cases) {
    world::WorldObject merchant;
    for (const auto& [type, value] : c.stats) merchant.stats[type] = value;
    std::vector<std::string> texts;
    for (const MerchantLabel& label : merchant_labels(merchant)) texts.push_back(label.text);
    EXPECT_EQ(texts, c.texts);
  }
  world::WorldObject text_stat;
  // A stat that arrives as text gives no label, even where its digits would be a valid number.
  text_stat.stats[43] = std::string("0");
  EXPECT_TRUE(merchant_labels(text_stat).empty());
}

TEST_F(EffectsPhase, AMerchantCyclesItsLabelsEveryFiveSeconds) {
  enter_game();
  place(40, 0x0910, {{43, 0}, {42, 2}, {44, 25}});
  place(41, 0x0911, {{43, 0}});
  // A balloon already up for the merchant, which the first label must replace and not join.
  app.session->speech.push_back({"hello", 40, 0, 0, 0, 0, 9000});
  const auto shown = [&](int32_t now) {
    show_merchant_labels(*app.session, defs, now);
    std::vector<std::string> texts;
    for (const SpeechBalloon& b : app.session->speech) texts.push_back(b.text);
    return texts;
  };
  // The cycle steps on before it shows, so the second label comes first and "Going soon!" waits
  // for its turn at 11000.
  EXPECT_THAT(shown(1000), ElementsAre("2 left!"));
  // This reference is read only before the next call, which may replace the entry; later checks
  // index the list again.
  const SpeechBalloon& balloon = app.session->speech[0];
  EXPECT_EQ(balloon.object, 40);
  EXPECT_EQ(balloon.start, 1000);
  EXPECT_EQ(balloon.duration, 3000);
  EXPECT_EQ(balloon.fill, 0x5B2626u);
  // One millisecond short of the 5000 ms interval, so nothing changes. The balloon is still listed
  // past its 3000 ms duration because show_merchant_labels does not remove expired ones.
  EXPECT_THAT(shown(5999), ElementsAre("2 left!"));
  EXPECT_THAT(shown(6000), ElementsAre("25% off!"));
  EXPECT_EQ(app.session->speech[0].text_colour, 0xFFFF8Fu);
  EXPECT_THAT(shown(11000), ElementsAre("Going soon!"));
  EXPECT_THAT(shown(16000), ElementsAre("2 left!"));
  EXPECT_FALSE(app.session->label_cycles.contains(41)) << "a class text is not the Merchant class";
}

}  // namespace
}  // namespace qlm::app

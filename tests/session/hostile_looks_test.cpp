// A hostile world server floods the client with objects whose size and dye stats are new every
// time: the redraw cache and the atlas stay within their bounds while frames go on, and the
// bound is logged once.

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <chrono>
#include <sstream>

#include "base/log.hpp"
#include "session/game.hpp"
#include "view/effects.hpp"
#include "view/view_fixture.hpp"
#include "view/world_view.hpp"
#include "world_server/world_server.hpp"

namespace qlm::app {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(HostileServer, ThousandsOfSizesAndDyesKeepTheAtlasWithinItsBound) {
  auto lines = std::make_shared<std::ostringstream>();
  base::init_logging({"warn", "never", std::make_shared<spdlog::sinks::ostream_sink_mt>(*lines)});
  Graphics& graphics = testing::asset_graphics();
  const data::Definitions& defs = graphics.definitions;
  auto started = tools::WorldServer::start(90s);
  ASSERT_TRUE(started.ok()) << started.error().text;
  tools::WorldServer& server = **started;
  server.flood_object_looks();

  proto::client::Hello hello;
  hello.build_version = "1.0.0";
  hello.game_id = -2;
  Game game = Game::create({"127.0.0.1", std::nullopt, server.port()}, hello,
                           world::CharacterChoice{world::CharacterChoice::Load{4}},
                           network_link_opener(std::make_shared<AnswerClock>()));
  Effects effects;
  game.effects = &effects;
  const auto begun = Clock::now();
  const auto now = [&] {
    return int32_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begun).count());
  };

  // Frames go on until every look has come and at least ten frames have been drawn past the
  // bound (on a fast machine the bound, one atlas page, is reached long before the last look).
  constexpr int kLooks = 4000;
  int frames = 0, frames_past_bound = 0;
  size_t last_instances = 0;
  while ((server.flooded_looks() < kLooks || frames_past_bound < 10) && Clock::now() - begun < 80s &&
         !game.ended) {
    game.update(now(), defs);
    const world::WorldObject* me = game.world ? game.world->player() : nullptr;
    if (!me) continue;
    const ViewParams view{.camera = ViewCamera{me->x, me->y, 0, 50, 400, 300, 0, 1},
                          .sprites = graphics.sprites,
                          .definitions = defs,
                          .world = *game.world,
                          .effects = effects,
                          .floating_texts = {},
                          .speech_balloons = {},
                          .now = now()};
    graphics.renderer.begin_frame();
    draw_world_view(view, graphics, testing::asset_view_caches());
    last_instances = graphics.renderer.instances.size();
    ++frames;
    if (graphics.redraw.variants_full_logged) ++frames_past_bound;
  }
  game.finish();

  EXPECT_FALSE(game.ended) << game.status;
  EXPECT_GE(server.flooded_looks(), kLooks);
  EXPECT_GE(frames_past_bound, 10);
  const RedrawCache& cache = graphics.redraw;
  EXPECT_TRUE(cache.variants_full_logged);
  EXPECT_LE(cache.variants, cache.variant_limit);
  EXPECT_LE(graphics.renderer.pages.size(), graphics.renderer.max_pages);
  EXPECT_FALSE(graphics.renderer.pages_full_logged) << "the plain pictures still found room";
  // Frames went on past the bound: the last one still drew the ground and the crowd, plain.
  EXPECT_GT(last_instances, 40u);
  EXPECT_EQ(count_of(lines->str(), "redraw cache: "), 1u) << lines->str();
  std::printf("%d looks in %d frames: %zu redraw entries, %zu atlas pages\n", server.flooded_looks(), frames,
              cache.sprites.size(), graphics.renderer.pages.size());
  base::init_logging({"off", "never", nullptr});
}

}  // namespace
}  // namespace qlm::app

// One game frame: the world view of the full crowd (as in the world-frame benchmark beside it),
// alone and with the whole interface on top, built and drawn by the frame's own phases: the side
// panel's model and drawing with every slot, tab, nearby row and minimap tile, the quest board
// with its leaderboard, the counters and the frame-rate line. Over the null GPU device; the lists
// are emptied between frames and caches stay warm, as in the game. The goal: the interface adds at
// most a quarter of the world frame's time.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <utility>

#include "frame/phases.hpp"
#include "view/camera.hpp"
#include "view/world_objects_scene.hpp"

namespace qlm::app {
namespace {

constexpr uint32_t kWidth = 1280, kHeight = 800;

// The crowd with a fully equipped player, eight players around it and a quest target.
testing::ObjectScenery make_scenery(const data::Definitions& defs) {
  testing::ObjectScenery s = testing::make_crowd(defs, 2000, 1000, 6000);
  world::WorldObject& me = s.world.objects.at(1);
  const int32_t items[] = {0x1010, 0x1030, 0x1040, 0x1060, 0x1000, 0x1001, 0x1011, 0x1020,
                           0x1021, 0x1031, 0x1041, 0x1050, 0x1080, 0x1081, 0x1100, 0x1101};
  for (uint8_t i = 0; i < 4; ++i) me.stats[8 + i] = items[i];
  for (uint8_t i = 0; i < 8; ++i) me.stats[12 + i] = items[4 + i % 12];
  for (const auto& [stat, value] : std::initializer_list<std::pair<uint8_t, int32_t>>{
           {75, 1},  {65, 4},  {66, 2},  {7, 20},  {57, 1234}, {58, 2000}, {3, 150},
           {4, 120}, {46, 12}, {47, -5}, {20, 45}, {21, 12},   {22, 50},   {28, 48},
           {26, 30}, {27, 25}, {48, 5},  {53, -3}, {30, 42},   {35, 1500}, {39, 7}})
    me.stats[stat] = value;
  for (uint32_t k = 0; k < 8; ++k) {
    world::WorldObject other = me;
    other.id = 5000 + k;
    other.x = me.x + 1.5 * (k % 4) - 2;
    other.y = me.y + 1.5 * static_cast<double>(k / 4) + 1;
    other.stats = {{31, "Friend" + std::to_string(k)},
                   {7, static_cast<int32_t>(k + 3)},
                   {38, std::string("acc") + std::to_string(k)}};
    s.world.objects.emplace(other.id, other);
  }
  s.world.objects.at(13).stats[0] = 5000;
  s.world.objects.at(13).stats[1] = 2100;
  return s;
}

struct Bench {
  App app;
  Graphics* graphics = nullptr;  // the application's
  std::optional<testing::ObjectScenery> scenery;

  Bench() {
    app.graphics = testing::null_device_graphics(kWidth, kHeight);
    graphics = app.graphics.get();
    if (!graphics) return;
    scenery = make_scenery(graphics->definitions);
    Game game(world::CharacterChoice{world::CharacterChoice::Load{1}});
    game.world = std::move(scenery->world);  // one world, as in the game: the view borrows it below
    game.quest_target = 13;
    game.colours = {0xE04040, 0x4CC94C, 0xF5D33C};
    game.quest_damage = std::vector<QuestDamageRow>{{"Friend0", 900}, {"Me", 700}, {"Friend3", 300}};
    game.quest_damage_info = {13, 700};
    game.locked_accounts = {"acc2"};
    game.latency = 42;
    app.session.emplace(std::move(game));
    app.settings.showStatistics = true;
    app.inventory_tab = 1;
    app.pointer = {1200, 400};
  }

  void world_frame(int32_t now) {
    std::swap(scenery->world, *app.session->world);
    testing::draw_scene_frame(*graphics, *scenery, kWidth, kHeight, now);
    std::swap(scenery->world, *app.session->world);
  }

  // The interface phases of the game path, in their order.
  void interface_frame() {
    FrameValues frame;
    frame.layout = frame_layout(kWidth, kHeight);
    ViewCamera camera;
    camera.centre_x = camera.centre_y = 32.5;
    camera.screen_x = std::round(frame.layout.panel_x / 2);
    camera.screen_y = std::round(kHeight * 0.75);
    frame.camera = camera;
    build_side_panel_model(app, frame);
    UiCtx ui = graphics->ui();
    draw_quest_board(app, frame, ui);
    draw_side_panel(app, frame, ui);
    draw_counters_and_wave(app, frame, ui);
    draw_frame_rate_and_status(app, frame, ui);
  }
};

Bench& bench() {
  static Bench b;
  return b;
}

// range(0): 1 with the interface on top of the world, 0 without.
void BM_GameFrame(benchmark::State& state) {
  Bench& b = bench();
  if (!b.graphics) return state.SkipWithError("graphics start-up failed");
  const bool with_interface = state.range(0) != 0;
  int32_t now = 1000;
  for (auto _ : state) {
    b.graphics->renderer.begin_frame();
    b.world_frame(now += 16);
    if (with_interface) b.interface_frame();
    benchmark::DoNotOptimize(b.graphics->renderer.instances.data());
  }
  state.counters["sprites"] = static_cast<double>(b.graphics->renderer.instance_count());
  state.counters["vertices"] = static_cast<double>(b.graphics->renderer.vertex_count());
}
BENCHMARK(BM_GameFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Prints what the interface adds to the world frame's time.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // With repetitions, the median stands for each; a single run stands for itself. CPU time:
      // the other jobs of a shared machine disturb it less than the wall clock.
      if (run.error_occurred || run.iterations == 0) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      (run.run_name.args == "1" ? with_ : world_) = run.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (world_ > 0 && with_ > 0) {
      std::printf("the interface adds %.2fx the world frame's time (goal: at most 0.25)\n",
                  (with_ - world_) / world_);
    }
  }

 private:
  double world_ = 0, with_ = 0;
};

}  // namespace
}  // namespace qlm::app

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qlm::app::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}

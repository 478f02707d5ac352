// The whole game frame, drawn by the frame's own phases in the game path's order: the world view of
// the full crowd with the players' name labels, the quest board, the side panel with every slot,
// tab, nearby row and the minimap, the chat box with a full log and the open input line, the
// counters and the frame-rate line, then the present. At 1280 × 800 and 1920 × 1080, over the null
// GPU device and over OpenGL on an SDL window (run under xvfb-run; without a display those runs
// skip with an error). Each prints the frame's CPU time and its share of a 360 Hz frame. The
// world frame alone, over the null device at 1280 × 800, shows what the interface adds: at most a
// quarter of the world frame's time.
//
// The time is the benchmark thread's CPU time: what the client's own thread spends on the frame.
// Under Xvfb the GL driver rasterizes on threads of its own, in the place of a graphics card.
// The lists are emptied between frames and caches stay warm, as in the game; the null device
// drops each frame's commands, as a real device does.

#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "counted_loop.hpp"
#include "null_device.hpp"
#include "frame/phases.hpp"
#include "ratio_reporter.hpp"
#include "render/gpu_gl.hpp"
#include "view/world_objects_scene.hpp"

namespace qlm::app {
namespace {

enum class Device { Null, Gl };

struct FrameCase {
  Device device;
  uint32_t width, height;
  friend bool operator==(const FrameCase&, const FrameCase&) = default;
};

// The crowd with a fully equipped player, eight named players around it and a quest target.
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
  me.stats[world::stat::kName] = std::string("Me");
  for (uint32_t k = 0; k < 8; ++k) {
    world::WorldObject other = me;
    other.id = 5000 + k;
    other.x = me.x + 1.5 * (k % 4) - 2;
    other.y = me.y + 1.5 * static_cast<double>(k / 4) + 1;
    other.stats = {{world::stat::kName, "Friend" + std::to_string(k)},
                   {7, static_cast<int32_t>(k + 3)},
                   {38, std::string("acc") + std::to_string(k)}};
    s.world.objects.emplace(other.id, other);
  }
  s.world.objects.at(13).stats[0] = 5000;
  s.world.objects.at(13).stats[1] = 2100;
  return s;
}

// A full chat log of every kind of line: public lines with stars, whispers, guild and party
// lines, errors and the client's notices, some long enough to wrap.
void fill_chat(Game& game) {
  const char* const names[] = {"Friend0", "Friend3", "Me", "Wanderer", ""};
  const char* const recipients[] = {"", "", "Me", "*Guild*", "*Party*", ""};
  for (uint32_t i = 0; i < kMaxChatLines; ++i) {
    const std::string name = i % 17 == 0 ? "*Error*" : names[i % 5];
    std::string text = "line " + std::to_string(i) + " of the log";
    if (i % 3 == 0) text += ", and this one goes on long enough that the box has to wrap it onto a second row";
    game.add_chat_line(name, recipients[i % 6], text, 0x90C0FF, 0xFFFFFF, static_cast<int32_t>(i % 14) - 1, 1000);
  }
}

// The graphics over OpenGL on an SDL window of the case's size, with the project's assets.
struct GlWindow {
  SDL_Window* window = nullptr;
  ~GlWindow() {
    if (window) SDL_DestroyWindow(window);
  }
};

base::Result<std::unique_ptr<Graphics>> gl_graphics(GlWindow& gl, uint32_t width, uint32_t height) {
  setenv("SDL_VIDEODRIVER", "x11", 0);
  // Under Xvfb the software GL driver stands in for a graphics card. Pinned to one core it would
  // rasterize on the calling thread, and the figure would be its pixels rather than the frame's work.
  setenv("LP_NUM_THREADS", "4", 0);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    return base::Error{std::string("no display for the GL device (run under xvfb-run): ") + SDL_GetError()};
  }
  render::gpu::set_gl_window_attributes();
  gl.window = SDL_CreateWindow("game frame", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, static_cast<int>(width),
                               static_cast<int>(height), render::gpu::gl_window_flags());
  if (!gl.window) return base::Error{std::string("no window for the GL device: ") + SDL_GetError()};
  auto device = render::gpu::create_gl_device(gl.window);
  if (!device) return base::Error{"GL device: " + device.error().text};
  auto renderer = render::Renderer::create(std::move(device).value(), width, height);
  if (!renderer) return base::Error{"GL renderer: " + renderer.error().text};
  renderer->set_vsync(false);  // the present must not wait for the display
  return start_graphics(std::move(renderer).value(), [] {
    return base::Result<assets::AssetSource, assets::AssetError>(
        assets::AssetSource(QLM_SOURCE_DIR "/assets/manifest.json", QLM_SOURCE_DIR "/assets"));
  });
}

struct Bench {
  FrameCase shape;
  GlWindow gl;  // destroyed after the application's graphics
  App app;
  std::string error;  // why there is no graphics
  uint32_t now = 1000;

  explicit Bench(FrameCase frame_case) : shape(frame_case) {
    if (shape.device == Device::Null) {
      app.graphics = testing::null_device_graphics(shape.width, shape.height);
      if (!app.graphics) error = "graphics start-up over the null device failed";
    } else if (auto made = gl_graphics(gl, shape.width, shape.height)) {
      app.graphics = std::move(made).value();
    } else {
      error = made.error().text;
    }
    if (!app.graphics) return;
    testing::ObjectScenery scenery = make_scenery(app.graphics->definitions);
    Game game(world::CharacterChoice{world::CharacterChoice::Load{1}});
    game.world = std::move(scenery.world);
    game.floating_texts = std::move(scenery.floating_texts);
    game.speech = std::move(scenery.speech_balloons);
    game.quest_target = 13;
    game.colours = {0xE04040, 0x4CC94C, 0xF5D33C};
    game.quest_damage = std::vector<QuestDamageRow>{{"Friend0", 900}, {"Me", 700}, {"Friend3", 300}};
    game.quest_damage_info = {13, 700};
    game.locked_accounts = {"acc2"};
    game.latency = 42;
    fill_chat(game);
    app.set_session(std::move(game));
    app.effects = std::move(scenery.effects);
    app.settings.showStatistics = true;
    app.inventory_tab = 1;
    app.pointer = {static_cast<double>(shape.width) - 80, shape.height / 2.0};
    app.chat_input.emplace();
    app.chat_input->text = "on my way to the quest";
    app.chat_input->caret = app.chat_input->text.size();
  }

  FrameValues next_frame() {
    FrameValues frame;
    frame.clock = FrameClock{now += 16, 16};
    frame.layout = frame_layout(shape.width, shape.height);
    return frame;
  }

  // The drawing part of the game path, as run_frame runs it after the session poll and the world
  // step (which would move the scene on from frame to frame), and the present.
  void game_frame() {
    FrameValues frame = next_frame();
    build_side_panel_model(app, frame);
    render::Renderer& renderer = app.graphics->renderer;
    renderer.begin_frame();
    draw_world(app, frame);
    UiCtx ui = app.graphics->ui();
    if (frame.camera) draw_quest_board(app, frame, ui);
    if (frame.panel_model) draw_side_panel(app, frame, ui);
    const world::WorldObject* player = app.session->world->player();
    frame.player_name = player ? player->name().value_or("") : std::string_view();
    draw_chat_box(app, frame, ui);
    draw_counters_and_wave(app, frame, ui);
    draw_frame_rate_and_status(app, frame, ui);
    draw_open_trade_window(app, frame, ui);
    draw_open_player_menu(app, frame, ui);
    draw_open_npc_panel(app, frame, ui);
    draw_open_market_window(app, frame, ui);
    draw_pointer_overlays(app, frame, ui);
    draw_options_window(app, frame, ui);
    draw_toast_and_changelog(app, frame, ui);
    renderer.render(0);
    bench::drop_recorded_frame(renderer);
  }

  void world_frame() {
    FrameValues frame = next_frame();
    app.graphics->renderer.begin_frame();
    draw_world(app, frame);
    app.graphics->renderer.render(0);
    bench::drop_recorded_frame(app.graphics->renderer);
  }
};

// One case's state at a time: a GL context and its window live only while their runs do.
Bench& bench(FrameCase frame_case) {
  static std::unique_ptr<Bench> current;
  if (!current || !(current->shape == frame_case)) {
    current.reset();
    current = std::make_unique<Bench>(frame_case);
  }
  return *current;
}

// range(0): 0 the null device, 1 OpenGL; range(1) × range(2): the frame's size.
FrameCase case_of(const benchmark::State& state) {
  return {state.range(0) == 0 ? Device::Null : Device::Gl, static_cast<uint32_t>(state.range(1)),
          static_cast<uint32_t>(state.range(2))};
}

void count_lists(benchmark::State& state, const Bench& b) {
  state.counters["sprites"] = static_cast<double>(b.app.graphics->renderer.instance_count());
  state.counters["vertices"] = static_cast<double>(b.app.graphics->renderer.vertex_count());
}

void BM_GameFrame(benchmark::State& state) {
  Bench& b = bench(case_of(state));
  if (!b.app.graphics) return state.SkipWithError(b.error.c_str());
  const bench::CountedLoop counted;
  for (auto _ : state) b.game_frame();
  count_lists(state, b);
}
BENCHMARK(BM_GameFrame)
    ->ArgNames({"gl", "w", "h"})
    ->Args({0, 1280, 800})
    ->Args({0, 1920, 1080})
    ->Args({1, 1280, 800})
    ->Args({1, 1920, 1080})
    ->Unit(benchmark::kMicrosecond);

void BM_WorldFrame(benchmark::State& state) {
  Bench& b = bench(case_of(state));
  if (!b.app.graphics) return state.SkipWithError(b.error.c_str());
  const bench::CountedLoop counted;
  for (auto _ : state) b.world_frame();
  count_lists(state, b);
}
BENCHMARK(BM_WorldFrame)->ArgNames({"gl", "w", "h"})->Args({0, 1280, 800})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qlm::app

int main(int argc, char** argv) {
  constexpr double k360HzFrameMs = 1000.0 / 360;
  const auto frame_line = [&](const char* run, const char* text) {
    qlm::bench::RatioLine line{run, "", text, "", k360HzFrameMs};
    line.budget_ms = k360HzFrameMs;
    line.budget = "a 360 Hz frame (2.78 ms)";
    return line;
  };
  return qlm::bench::run_with_ratios(
      argc, argv,
      {frame_line("BM_GameFrame/gl:0/w:1280/h:800", "the game frame at 1280x800, null device"),
       frame_line("BM_GameFrame/gl:0/w:1920/h:1080", "the game frame at 1920x1080, null device"),
       frame_line("BM_GameFrame/gl:1/w:1280/h:800", "the game frame at 1280x800, GL device"),
       frame_line("BM_GameFrame/gl:1/w:1920/h:1080", "the game frame at 1920x1080, GL device"),
       {"BM_GameFrame/gl:0/w:1280/h:800", "BM_WorldFrame/gl:0/w:1280/h:800",
        "the game frame at 1280x800 with its interface", "the world frame alone", 1.25}});
}

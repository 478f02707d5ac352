// The program's entry: app_main sets up logging, the event loop, the clocks, the test hooks, the
// settings and a handed-over game's record, builds App and runs the loop until it ends.

#include "audio/sdl_sound_output.hpp"
#include "base/log.hpp"
#include "base/log_file.hpp"
#include "base/platform.hpp"
#include "base/prof.hpp"
#include "base/thread.hpp"
#include "base/utf8.hpp"
#include "client/app.hpp"
#include "net/http_client.hpp"
#include "net/socket.hpp"
#include "prefs/private_files.hpp"
#include "prefs/store.hpp"
#include "release/version.hpp"
#include "shell/display_loss.hpp"
#include "shell/gl_warm_up.hpp"
#include "shell/handler.hpp"
#include "shell/sdl_loop.hpp"
#include "shell/session_start.hpp"
#include "shell/system_version.hpp"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace qlm::app {
namespace {

void read_test_hooks(App& app) {
  const Args args = app.args;
  app.shot_path = parse_shot_option(args);
  app.shot_after_s = parse_shot_after_option(args);
  app.hold_schedule = parse_hold_steps(args);
  app.say_lines = parse_say_option(args);
  app.say_given = !app.say_lines.empty();
  std::vector<Point2d> walk = parse_walk_to(args);
  if (!walk.empty()) {
    app.walk_to_target = walk.front();
    app.walk_to_waypoints.assign(walk.begin() + 1, walk.end());
  }
  const std::optional<Point2d> mouse = parse_mouse_option(args);
  if (mouse) app.pointer = *mouse;
  app.mouse_script = load_mouse_script(args);
  app.pointer_scripted = mouse.has_value() || !app.mouse_script.empty();
  app.aim = parse_aim_option(args);
}

// Steps 3 to 11 of the start: clocks, hooks, settings, the resume line, the early sign-in and the
// assets' reading, then the loop.
void build_and_run(App& app, std::vector<std::string> args, GlDriverWarmUp gl_warm_up,
                   DisplayLossWatch& display_loss) {
  app.args = std::move(args);
  app.start = Clock::now();
  // Every packet the client sends counts from this start, those the connections' readers answer
  // before the first frame too.
  app.answer_clock = std::make_shared<AnswerClock>(app.start);
  app.open_game_link = network_link_opener(app.answer_clock);
  app.title_stamp = Clock::now();
  app.cap_stamp = Clock::now();
  if (has_arg(app.args, "--bench")) {
    base::profiling_on = true;
    app.bench = BenchStats{Clock::now()};
  }
  app.present_stamp = Clock::now();
  read_test_hooks(app);
  app.settings = load_settings();
  if (const auto text = arg_value_after(app.args, "--type")) app.type_text = std::string(*text);
  if (const auto name = arg_value_after(app.args, "--npc")) app.npc_hook = std::string(*name);
  app.effect_kind = parse_effect_option(app.args);
  // The record's values (a password among them) never reach the log.
  if (has_arg(app.args, "--resume")) app.resume = read_resume(stdin);
  // The sign-in's wait overlaps the window's and the graphics' start-up; its answer is looked at
  // only after them.
  start_sign_in_early(app);
  // The assets are read while the window and the renderer are made.
  AssetsAhead assets = AssetsAhead::start();
  app.clipboard = sdl_clipboard();
  app.sound_library = sdl_sound_library();
  if (const auto ran = run_event_loop(app, std::move(gl_warm_up), std::move(assets), &display_loss); !ran)
    stop_program("event loop", ran.error().text);
}

// Standard error when there is one (a terminal, the tests' files, a hand-over's parent), else the
// log file in the per-user folder, so that a player can send it with a bug report.
void install_logger() {
  base::LogConfig config = base::log_config_from_environment();
  if (!base::standard_error_attached()) {
    if (const auto folder = store_folder(); folder && make_private_folder(*folder)) {
      if (auto file = base::open_log_file(*folder)) config.sink = std::move(*file);
    }
  }
  base::init_logging(config);
}

// Returns the process's exit status: 1 after a failed graphics start-up, a failed --shot or the
// loss of the display. The end runs in this order: App's end stops and joins every thread (the
// game connection's, the account requests', the updater's), then the network libraries go, then
// the window system; the loggers last, after main.
int app_main(std::vector<std::string> args) {
  // Outlives every display connection it watches.
  DisplayLossWatch display_loss;
  install_logger();
  base::init_executable_path();
  // SDL's video start can fork (to start a missing session bus): every start-up thread (the GL
  // driver's warm-up, the early sign-in, the assets' reading), all of which allocate, starts after
  // it, so that its child never meets an allocator or loader lock they hold.
  if (const auto created = init_event_loop(); !created) {
    stop_program("event loop", created.error().text,
                 [] { tell_player_startup_failed(StartupFailure::WindowSystem); });
  }
  // The log's first line: what runs, and on what. It follows the window system's start, so that a
  // machine without any display is told so in one line and nothing else.
  base::log("quillmoor")
      .info("Zarnhollow {} (build {}) on {}", release::client_version(), release::build_identifier(),
            system_description());
  // The GL driver loads while App is made, the settings read and the other threads started.
  GlDriverWarmUp gl_warm_up = GlDriverWarmUp::start(&display_loss);
  int status = 0;
  {
    App app;
    build_and_run(app, std::move(args), std::move(gl_warm_up), display_loss);
    status = app.startup_failed || app.shot_failed || display_loss.lost() ? 1 : 0;
  }
  if (const std::size_t left = base::unjoined_thread_count(); left != 0) {
    base::log("quillmoor").warn("{} threads still running at exit", left);
  }
  net::shut_down_http();
  // Without its server the window system has nothing left to close: its end would only meet the
  // loss again, on a connection the program cannot watch.
  if (!display_loss.lost()) shut_down_event_loop();
  base::log("quillmoor").info("exiting with status {}", status);
  return status;
}

}  // namespace
}  // namespace qlm::app

int main(int argc, char** argv) {
  // Before any thread: a peer that closes its socket must not end the program, Winsock must be
  // started before the first socket, and the HTTP library's set-up is not thread-safe.
  qlm::net::init_sockets();
  qlm::net::http_global_init();
  try {
    return qlm::app::app_main(qlm::base::program_arguments(argc, argv));
  } catch (const std::filesystem::filesystem_error& failure) {
    // A path the program was given that it cannot use ends the run with its reason.
    qlm::base::log("quillmoor").error("{}", qlm::base::escape_for_log(failure.what()));
    return 1;
  }
}

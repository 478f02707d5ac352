#include "shell/handler.hpp"

#include "assets/image.hpp"
#include "base/log.hpp"
#include "base/platform.hpp"
#include "frame/run_frame.hpp"
#include "shell/icon.hpp"
#include "shell/input.hpp"
#include "shell/session_start.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

namespace qlm::app {
namespace {

spdlog::logger& app_log() { return base::log("quillmoor"); }

void resize_surface(App& app, Size size) {
  if (app.graphics && size.width != 0 && size.height != 0) app.graphics->renderer.resize(size.width, size.height);
}

void create_window_and_graphics(App& app, EventLoop& loop) {
  if (app.window) return;
  const WindowAttributes attributes = initial_window_attributes(app);
  auto window = loop.create_window(attributes);
  if (!window) {
    stop_program("create window", window.error().text, [&loop] {
      if (loop.tell_startup_failure) loop.tell_startup_failure(StartupFailure::Window);
    });
  }
  app.window = std::move(*window);
  app.window_created_hidden = !attributes.visible;
  EventProxy proxy = app.proxy;
  StartupResult result = loop.start_graphics(app.window);
  // A loop that has already ended drops the result.
  if (proxy) proxy(StartupEvent{std::move(result)});
}

// The placement of a handed-over game, then its first frame, then the window is shown and the
// waiting process told.
void restore_placement(App& app, const WindowState& placement) {
  Window& window = *app.window;
  window.set_outer_position(placement.x, placement.y);
  if (placement.width != 0 && placement.height != 0) window.request_inner_size({placement.width, placement.height});
  if (placement.maximized) window.maximize();
  if (placement.fullscreen) window.set_fullscreen(true);
  resize_surface(app, window.inner_size());
}

void show_handed_over_window(App& app) {
  drive_frame(app);
  app.window->set_visible(true);
  app.window->focus();
  // The process that handed the game over waits for exactly this line; it cannot be helped when
  // standard output is gone.
  std::fputs("shown\n", stdout);
  std::fflush(stdout);
}

void install_graphics(App& app, StartupResult result, EventLoop& loop) {
  if (!result) {
    app_log().error("startup failed: {}", result.error().text);
    app.startup_failed = true;
    loop.exit();
    return;
  }
  app.graphics = std::move(*result);
  if (app.window) {
    resize_surface(app, app.window->inner_size());
    app.window->request_redraw();
  }
  start_session(app);
  const std::optional<WindowState> placement = std::exchange(app.resume_placement, std::nullopt);
  if (!app.window) return;
  if (placement) {
    restore_placement(app, *placement);
    show_handed_over_window(app);
  } else if (app.window_created_hidden) {
    // The session start-up stopped before it took the hand-over: show the window all the same,
    // so that the player is not left with an invisible program.
    show_handed_over_window(app);
  }
}

// The window closed or the run is over: the session's counts are logged and its connection
// closed; the menus are not shown again.
void close_session(App& app) {
  if (app.session) app.session->finish();
}

void redraw(App& app, EventLoop& loop) {
  drive_frame(app);
  if (!app.quit) {
    if (app.window) app.window->request_redraw();
    return;
  }
  if (app.session) {
    const world::World* world = app.session->world ? &*app.session->world : nullptr;
    if (const world::WorldObject* player = world ? world->player() : nullptr) {
      const std::string how =
          app.session->ended ? base::escape_for_log(app.session->status) : std::string("connected");
      app_log().info("player at ({:.2f}, {:.2f}); {}", player->x, player->y, how);
    }
    close_session(app);
  }
  loop.exit();
}

}  // namespace

void handle_app_event(App& app, AppEvent event, EventLoop& loop) {
  std::visit(
      [&](auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, ResumeNotice>) {
          create_window_and_graphics(app, loop);
        } else if constexpr (std::is_same_v<E, StartupEvent>) {
          install_graphics(app, std::move(e.result), loop);
        } else if constexpr (std::is_same_v<E, ResizeEvent>) {
          resize_surface(app, e.size);
        } else if constexpr (std::is_same_v<E, CloseRequest>) {
          close_session(app);
          loop.exit();
        } else if constexpr (std::is_same_v<E, RedrawRequest>) {
          redraw(app, loop);
        } else if constexpr (std::is_same_v<E, FocusEvent>) {
          handle_focus(app, e);
        } else if constexpr (std::is_same_v<E, KeyEvent>) {
          handle_key_event(app, e);
        } else if constexpr (std::is_same_v<E, TypedText>) {
          handle_typed_text(app, e);
        } else if constexpr (std::is_same_v<E, ModifiersEvent>) {
          handle_modifiers(app, e);
        } else if constexpr (std::is_same_v<E, PointerMoved>) {
          handle_pointer_moved(app, e);
        } else if constexpr (std::is_same_v<E, WheelEvent>) {
          handle_wheel(app, e);
        } else if constexpr (std::is_same_v<E, ButtonEvent>) {
          handle_button(app, e);
        }
        // Suspend notices and everything else are ignored.
      },
      event);
}

WindowAttributes initial_window_attributes(const App& app) {
  WindowAttributes attributes;
  attributes.title = std::string(kGameTitle);
  if (const auto size = parse_size_option(app.args)) attributes.physical_size = Size{size->first, size->second};
  attributes.visible = !app.resume;
  attributes.icon_rgba = window_icon_rgba();
  return attributes;
}

std::optional<std::vector<uint8_t>> window_icon_rgba() {
  auto image = assets::decode_image("icon", icon_png());
  if (!image || image->width != 32 || image->height != 32) return std::nullopt;
  return std::move(image->pixels);
}

void drive_frame(App& app) {
  if (app.graphics) app.graphics->open_frame_budgets();
  run_frame(app);
}

void stop_program(std::string_view message, std::string_view detail,
                  const std::function<void()>& tell_player) {
  if (detail.empty()) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  } else {
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(message.size()), message.data(),
                 static_cast<int>(detail.size()), detail.data());
  }
  std::fflush(stderr);
  // A windowed program without standard error has only its log file to tell.
  if (!base::standard_error_attached()) {
    app_log().error("{}", detail.empty() ? std::string(message) : fmt::format("{}: {}", message, detail));
  }
  if (tell_player) tell_player();
  std::_Exit(1);
}

}  // namespace qlm::app

#include "shell/sdl_loop.hpp"

#include "base/log.hpp"
#include "base/log_file.hpp"
#include "base/paths.hpp"
#include "base/platform.hpp"
#include "base/utf8.hpp"
#include "gfx/startup_window.hpp"
#include "prefs/store.hpp"
#include "render/gpu_gl.hpp"
#include "shell/display_check.hpp"
#include "shell/handler.hpp"
#include "shell/sdl_keys.hpp"
#include "shell/text_pairing.hpp"
#include "shell/window_fit.hpp"

#include <SDL.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace qlm::app {
namespace {

struct LoopState {
  bool redraw_requested = false;
  bool exit_requested = false;
  std::deque<StartupEvent> user_events;
  TextPairing pairing;
  // What the graphics start-up was doing when it last returned.
  StartupFailure startup_step = StartupFailure::Graphics;
};

// Physical pixels per window coordinate (above 1 on high-density displays).
double pixel_ratio(SDL_Window* window) {
  int w = 0, h = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window, &w, &h);
  SDL_GL_GetDrawableSize(window, &pw, &ph);
  return w > 0 && pw > 0 ? static_cast<double>(pw) / w : 1.0;
}

int to_points(uint32_t pixels, double ratio) {
  return static_cast<int>(std::min<double>(pixels / ratio, INT32_MAX));
}

std::shared_ptr<Window> wrap_window(SDL_Window* sdl, std::shared_ptr<LoopState> loop,
                                    const DisplayLossWatch* display_loss) {
  auto window = std::shared_ptr<Window>(new Window{}, [sdl, display_loss](Window* w) {
    delete w;
    // A window whose server is gone went with it; destroying it would wait for that server's
    // answer for good.
    if (!display_loss || !display_loss->lost()) SDL_DestroyWindow(sdl);
  });
  window->native = sdl;
  window->inner_size = [sdl] {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(sdl, &w, &h);
    return Size{static_cast<uint32_t>(std::max(w, 0)), static_cast<uint32_t>(std::max(h, 0))};
  };
  window->request_redraw = [loop] { loop->redraw_requested = true; };
  window->outer_position = [sdl] {
    int x = 0, y = 0, top = 0, left = 0;
    SDL_GetWindowPosition(sdl, &x, &y);
    SDL_GetWindowBordersSize(sdl, &top, &left, nullptr, nullptr);
    return std::pair<int32_t, int32_t>{x - left, y - top};
  };
  window->set_outer_position = [sdl](int32_t x, int32_t y) {
    // SDL places the inner area; the frame's top and left borders come on top of it.
    int top = 0, left = 0;
    SDL_GetWindowBordersSize(sdl, &top, &left, nullptr, nullptr);
    SDL_SetWindowPosition(sdl, x + left, y + top);
  };
  window->request_inner_size = [sdl](Size size) {
    const double ratio = pixel_ratio(sdl);
    SDL_SetWindowSize(sdl, to_points(size.width, ratio), to_points(size.height, ratio));
  };
  window->maximize = [sdl] { SDL_MaximizeWindow(sdl); };
  window->is_maximized = [sdl] { return (SDL_GetWindowFlags(sdl) & SDL_WINDOW_MAXIMIZED) != 0; };
  window->is_fullscreen = [sdl] {
    return (SDL_GetWindowFlags(sdl) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
  };
  window->is_hidden = [sdl] {
    return (SDL_GetWindowFlags(sdl) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
  };
  window->set_fullscreen = [sdl](bool on) { SDL_SetWindowFullscreen(sdl, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0); };
  window->set_visible = [sdl](bool visible) { visible ? SDL_ShowWindow(sdl) : SDL_HideWindow(sdl); };
  window->focus = [sdl] {
    const uint32_t flags = SDL_GetWindowFlags(sdl);
    if ((flags & SDL_WINDOW_SHOWN) && !(flags & SDL_WINDOW_MINIMIZED) && !(flags & SDL_WINDOW_INPUT_FOCUS)) {
      SDL_RaiseWindow(sdl);
    }
  };
  window->set_title = [sdl](const std::string& title) { SDL_SetWindowTitle(sdl, title.c_str()); };
  // SDL's pointer is per process and runs on this (the main) thread, where the frame driver calls it.
  window->set_pointer_visible = [](bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); };
  return window;
}

// Sizes and places a new (still hidden) window on the display it opened on: the default size cut
// to what fits inside the display's usable area with the window's frame, an exact --size kept;
// centred, and never with its title bar above the screen.
void fit_to_display(SDL_Window* sdl, const std::optional<Size>& physical_size) {
  const double scale = pixel_ratio(sdl);
  const int display = SDL_GetWindowDisplayIndex(sdl);
  SDL_Rect usable{};
  if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
    // Nothing known of the display: --size is still in physical pixels.
    if (physical_size && scale != 1.0)
      SDL_SetWindowSize(sdl, to_points(physical_size->width, scale), to_points(physical_size->height, scale));
    return;
  }
  FrameBorders borders;
  if (SDL_GetWindowBordersSize(sdl, &borders.top, &borders.left, &borders.bottom, &borders.right) != 0)
    borders = {};
  const Size wanted = physical_size.value_or(Size{kDefaultWidth, kDefaultHeight});
  // The default size is in logical pixels, which are window coordinates; --size is in pixels.
  const double per_coordinate = physical_size ? scale : 1.0;
  const ScreenRect inner = fit_window({usable.x, usable.y, usable.w, usable.h}, scale, borders,
                                      to_points(wanted.width, per_coordinate),
                                      to_points(wanted.height, per_coordinate), !physical_size);
  SDL_SetWindowSize(sdl, inner.width, inner.height);
  SDL_SetWindowPosition(sdl, inner.x, inner.y);
}

base::Result<std::shared_ptr<Window>> create_window(const WindowAttributes& attributes,
                                                     const std::shared_ptr<LoopState>& loop,
                                                     DisplayLossWatch* display_loss) {
  render::gpu::set_gl_window_attributes();
  // Made hidden, so that it shows only once it has its size and place.
  const uint32_t flags =
      render::gpu::gl_window_flags() | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  const Size wanted = attributes.physical_size.value_or(Size{kDefaultWidth, kDefaultHeight});
  SDL_Window* sdl = SDL_CreateWindow(attributes.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                     to_points(wanted.width, 1), to_points(wanted.height, 1), flags);
  if (!sdl) return base::Error{SDL_GetError()};
  if (display_loss) display_loss->watch_window(sdl);
  auto window = wrap_window(sdl, loop, display_loss);
  fit_to_display(sdl, attributes.physical_size);
  if (attributes.icon_rgba) {
    std::vector<uint8_t> pixels = *attributes.icon_rgba;  // SDL takes the pixels as writable
    if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), 32, 32, 32, 32 * 4,
                                                               SDL_PIXELFORMAT_RGBA32)) {
      SDL_SetWindowIcon(sdl, icon);
      SDL_FreeSurface(icon);
    }
  }
  if (attributes.visible) SDL_ShowWindow(sdl);
  SDL_StartTextInput();
  return window;
}

ModifiersEvent modifiers_of(uint16_t mod) {
  return ModifiersEvent{(mod & KMOD_ALT) != 0, (mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0};
}

// Each key event goes with the modifier states it came with, a change of them first.
void deliver(App& app, std::vector<PairedInput> inputs, EventLoop& loop) {
  for (PairedInput& input : inputs) {
    if (auto* key = std::get_if<ModifiedKey>(&input)) {
      const ModifiersEvent& mods = key->modifiers;
      if (mods.alt != app.alt || mods.shift != app.shift || mods.ctrl != app.ctrl) handle_app_event(app, mods, loop);
      handle_app_event(app, std::move(key->key), loop);
    } else {
      handle_app_event(app, std::move(std::get<TypedText>(input)), loop);
    }
  }
}

void dispatch_window_event(App& app, const SDL_WindowEvent& event, LoopState& state, EventLoop& loop) {
  switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      if (app.window) handle_app_event(app, ResizeEvent{app.window->inner_size()}, loop);
      break;
    case SDL_WINDOWEVENT_CLOSE: handle_app_event(app, CloseRequest{}, loop); break;
    case SDL_WINDOWEVENT_EXPOSED: state.redraw_requested = true; break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: handle_app_event(app, FocusEvent{true}, loop); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: handle_app_event(app, FocusEvent{false}, loop); break;
    default: break;
  }
}

void dispatch(App& app, const SDL_Event& event, LoopState& state, EventLoop& loop) {
  SDL_Window* sdl = app.window ? static_cast<SDL_Window*>(app.window->native) : nullptr;
  if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
    const SDL_Keysym& keysym = event.key.keysym;
    KeyEvent key;
    key.key = key_for_scancode(keysym.scancode);
    key.pressed = event.type == SDL_KEYDOWN;
    key.repeat = event.key.repeat != 0;
    // The text of a key without a place in the list is typed text of its own.
    const bool may_type = key.key != KEY_NONE && may_produce_text(keysym.sym, keysym.mod);
    return deliver(app, state.pairing.key({modifiers_of(keysym.mod), std::move(key)}, may_type), loop);
  }
  if (event.type == SDL_TEXTINPUT) return deliver(app, state.pairing.text(event.text.text), loop);
  switch (event.type) {
    case SDL_QUIT:
    case SDL_WINDOWEVENT:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Keys still waiting for their text go before anything else happens.
      deliver(app, state.pairing.flush(), loop);
      break;
    default: return;  // composition in progress, touch, drops, ...: ignored
  }
  switch (event.type) {
    case SDL_QUIT: handle_app_event(app, CloseRequest{}, loop); break;
    case SDL_WINDOWEVENT: dispatch_window_event(app, event.window, state, loop); break;
    case SDL_MOUSEMOTION: {
      const double ratio = sdl ? pixel_ratio(sdl) : 1.0;
      handle_app_event(app, PointerMoved{event.motion.x * ratio, event.motion.y * ratio}, loop);
      break;
    }
    case SDL_MOUSEWHEEL: {
      const double flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0 : 1.0;
      handle_app_event(app, WheelEvent{WheelEvent::Unit::Lines, event.wheel.preciseY * flip}, loop);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const auto button = event.button.button == SDL_BUTTON_LEFT    ? ButtonEvent::Button::Left
                          : event.button.button == SDL_BUTTON_RIGHT ? ButtonEvent::Button::Right
                                                                    : ButtonEvent::Button::Other;
      handle_app_event(app, ButtonEvent{button, event.type == SDL_MOUSEBUTTONDOWN, event.button.clicks},
                       loop);
      break;
    }
    default: break;
  }
}

}  // namespace

base::Status init_event_loop() {
  if (auto shown = check_this_display(); !shown) return shown;
  // As the Windows program's manifest says: the window's pixels are the display's, never
  // scaled by the system, and window sizes are in points, so that the default size is 1280 by
  // 800 scaled by the display's factor, as on the other systems (which ignore these hints).
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_SCALING, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return base::Error{SDL_GetError()};
  return {};
}

void shut_down_event_loop() { SDL_Quit(); }

base::Status run_event_loop(App& app, GlDriverWarmUp gl_warm_up, AssetsAhead assets,
                            DisplayLossWatch* display_loss) {
  auto state = std::make_shared<LoopState>();
  std::weak_ptr<LoopState> weak = state;
  app.proxy = [weak](StartupEvent event) {
    const auto live = weak.lock();
    if (!live || live->exit_requested) return false;
    live->user_events.push_back(std::move(event));
    return true;
  };
  EventLoop loop;
  loop.create_window = [state, &gl_warm_up, display_loss](const WindowAttributes& attributes) {
    auto window = create_window(attributes, state, display_loss);
    gl_warm_up.release();
    return window;
  };
  loop.start_graphics = [&assets, state](const std::shared_ptr<Window>& window) -> StartupResult {
    state->startup_step = StartupFailure::Graphics;
    auto renderer = create_window_renderer(static_cast<SDL_Window*>(window->native));
    if (!renderer) return renderer.take_error();
    ReadAssets read = assets.take();
    state->startup_step = read.not_found ? StartupFailure::AssetsMissing : StartupFailure::Assets;
    return start_graphics(std::move(renderer).value(), std::move(read));
  };
  loop.exit = [state] { state->exit_requested = true; };
  loop.tell_startup_failure = tell_player_startup_failed;

  handle_app_event(app, ResumeNotice{}, loop);
  base::Status result;
  const auto display_lost = [&] { return display_loss && display_loss->lost(); };
  while (!state->exit_requested) {
    if (display_lost()) {
      base::log("quillmoor").error("the connection to the display was lost");
      handle_app_event(app, CloseRequest{}, loop);
      break;
    }
    if (!state->user_events.empty()) {
      StartupEvent event = std::move(state->user_events.front());
      state->user_events.pop_front();
      handle_app_event(app, std::move(event), loop);
      continue;
    }
    SDL_Event event;
    if (SDL_PollEvent(&event)) {
      dispatch(app, event, *state, loop);
    } else if (state->pairing.holding()) {
      // Nothing more has come: the keys waiting for text go without it.
      deliver(app, state->pairing.flush(), loop);
    } else if (state->redraw_requested) {
      state->redraw_requested = false;
      handle_app_event(app, RedrawRequest{}, loop);
    } else if (SDL_WaitEvent(&event)) {
      dispatch(app, event, *state, loop);
    } else if (!display_lost()) {
      result = base::Error{SDL_GetError()};
      break;
    }
  }
  app.proxy = nullptr;
  if (app.startup_failed) {
    if (app.window) app.window->set_visible(false);
    tell_player_startup_failed(state->startup_step);
  }
  return result;
}

void tell_player_startup_failed(StartupFailure failure) {
  if (base::standard_error_attached()) return;
  std::string log_path;
  if (const auto folder = store_folder()) {
    std::error_code error;
    if (std::filesystem::is_regular_file(*folder / base::kLogFileName, error)) {
      log_path = base::path_to_text(*folder / base::kLogFileName);
    }
  }
  std::string program = base::path_to_text(base::executable_path().filename());
  if (program.empty()) program = "the game";
  const StartupFailureMessage message = startup_failure_message(failure, program, log_path);
  const std::string& text = message.text;
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, message.title.c_str(), text.c_str(), nullptr) != 0) {
    base::log("quillmoor").warn("message box: {}", SDL_GetError());
  }
}

Clipboard sdl_clipboard() {
  Clipboard clipboard;
  clipboard.read_text = []() -> std::optional<std::u16string> {
    if (!SDL_HasClipboardText()) return std::nullopt;
    char* text = SDL_GetClipboardText();
    if (!text) return std::nullopt;
    std::u16string units = utf8_to_utf16(base::decode_utf8_lossy(text));
    SDL_free(text);
    return units;
  };
  clipboard.write_text = [](std::u16string_view units) { SDL_SetClipboardText(utf16_to_utf8(units).c_str()); };
  return clipboard;
}

}  // namespace qlm::app

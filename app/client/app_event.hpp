#pragma once
// The window events the application handles, as plain records that the SDL layer fills (and
// tests build directly), and the loop's handle that the handler is given with each event.

#include "client/startup_failure.hpp"
#include "gfx/graphics.hpp"
#include "gfx/window.hpp"
#include "keys/key_index.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace qlm::app {

struct ResumeNotice {};
struct SuspendNotice {};
struct CloseRequest {};
struct RedrawRequest {};
struct ResizeEvent {
  Size size;
};
struct FocusEvent {
  bool gained = false;
};
// A physical key with the text it produced (none for keys that produce none).
struct KeyEvent {
  KeyIndex key = KEY_NONE;
  bool pressed = false;
  bool repeat = false;
  std::optional<std::string> text;
};
// Text the window system produced without a key press to pair it with (an input method's, or
// text that came after its press had gone on): typed text, wherever text is typed.
struct TypedText {
  std::string text;
};
struct ModifiersEvent {
  bool alt = false;
  bool shift = false;
  bool ctrl = false;
};
struct PointerMoved {
  double x = 0;
  double y = 0;
};
// Vertical wheel movement, up positive.
struct WheelEvent {
  enum class Unit : uint8_t { Lines, Pixels };
  Unit unit = Unit::Lines;
  double delta = 0;
};
struct ButtonEvent {
  enum class Button : uint8_t { Left, Right, Other };
  Button button = Button::Left;
  bool pressed = false;
  uint8_t clicks = 1;  // 2 for the second press of a double click by the system's time and distance
};
// The loop's one user event: the result of the graphics start-up.
struct StartupEvent {
  StartupResult result;
};

using AppEvent =
    std::variant<ResumeNotice, SuspendNotice, CloseRequest, RedrawRequest, ResizeEvent, FocusEvent, KeyEvent,
                 TypedText, ModifiersEvent, PointerMoved, WheelEvent, ButtonEvent, StartupEvent>;

// What the handler may ask of the running loop.
struct EventLoop {
  std::function<base::Result<std::shared_ptr<Window>>(const WindowAttributes&)> create_window;
  // The graphics start-up for a new window, run to completion on this thread.
  std::function<StartupResult(const std::shared_ptr<Window>&)> start_graphics;
  // The loop ends after the current dispatch.
  std::function<void()> exit;
  // Tells the player, where no standard error stream would, that the start-up failed; none in tests.
  std::function<void(StartupFailure)> tell_startup_failure;
};

// Posts a user event into the loop; false when the loop has ended.
using EventProxy = std::function<bool(StartupEvent)>;

}  // namespace qlm::app

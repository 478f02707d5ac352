#pragma once
// The window and the event loop as the application sees them: small tables of operations that
// the SDL layer fills for the real program and tests fill with fakes.

#include "base/result.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qlm::app {

inline constexpr uint32_t kDefaultWidth = 1280;  // logical pixels
inline constexpr uint32_t kDefaultHeight = 800;

struct Size {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const Size&) const = default;
};

// The one window. Sizes and positions are physical pixels.
struct Window {
  std::function<Size()> inner_size;
  std::function<void()> request_redraw;
  // The outer rectangle's left and top edges, frame included.
  std::function<std::pair<int32_t, int32_t>()> outer_position;
  std::function<void(int32_t x, int32_t y)> set_outer_position;
  std::function<void(Size)> request_inner_size;
  std::function<void()> maximize;
  std::function<bool()> is_maximized;
  std::function<bool()> is_fullscreen;
  // Minimised or not shown: nothing drawn can be seen.
  std::function<bool()> is_hidden;
  // On: borderless fullscreen on the window's current monitor.
  std::function<void(bool on)> set_fullscreen;
  std::function<void(bool visible)> set_visible;
  // Brings a visible, not minimised window to the foreground.
  std::function<void()> focus;
  std::function<void(const std::string&)> set_title;
  // Shows or hides the system pointer while it is over the window.
  std::function<void(bool visible)> set_pointer_visible;
  void* native = nullptr;  // the platform's window, for the GPU layer
};

struct WindowAttributes {
  std::string title;
  // Physical pixels from --size; none gives the default size in logical pixels.
  std::optional<Size> physical_size;
  bool visible = true;
  // 32 by 32 RGBA pixels, or none.
  std::optional<std::vector<uint8_t>> icon_rgba;
};

}  // namespace qlm::app

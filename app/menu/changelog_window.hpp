#pragma once
// The "What's new" window, which lists the changelog's entries with a badge for the installed
// version and for newer ones, and the toast that announces the version once per run and opens the
// window. While open, the window takes every key press, wheel step and left press.

#include "gfx/ui.hpp"
#include "keys/key_index.hpp"
#include "menu/menu_state.hpp"
#include "release/changelog.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qlm::app {

struct ChangelogWindow {
  std::optional<std::string> toast_text;
  // What to do, shown under the text in place of the changelog's link: such a toast opens nothing.
  std::optional<std::string> toast_advice;
  int32_t toast_expiry_ms = 0;  // frame-clock time at which the toast goes
  uint64_t scroll = 0;          // first row shown
  uint64_t max_scroll = 0;      // recomputed at every draw
  UiRect close_rect;
  UiRect panel_rect;
  std::optional<UiRect> toast_rect;
  bool open = false;

  // The toast's link, the menu's version label and the pause menu all open it this way.
  void open_window();
  void handle_key(KeyIndex key);
  // A wheel movement of `lines` (rounded) while open.
  void wheel(int32_t lines);
  // True when the press was taken (always while open).
  bool click(double x, double y);
  void draw_toast(UiCtx& ui, float x, float y, float scale, double pointer_x, double pointer_y, uint32_t now_ms);
  void draw(UiCtx& ui, float width, float height, std::span<const release::Entry> entries,
            const std::optional<std::string>& ready_version, double pointer_x, double pointer_y);
};

// The toast's size at `scale`: its two lines of text (`text` over the link, or over `advice`) and
// their margins.
float toast_width(UiCtx& ui, std::string_view text, float scale,
                  const std::optional<std::string>& advice = std::nullopt);
float toast_height(float scale);

// Where the menu puts the top-left corner of a toast of toast_w × toast_h pixels on `screen`, in
// a window of width × height: the first corner of the window, 16 s in, where the toast covers none
// of the frame's regions, so that it never hides something to click. The top-left corner is tried
// first, except on the character select, whose top bar fills the top edge: there the bottom-left
// one. With every corner taken, the first one.
struct ToastCorner {
  float x = 0, y = 0;
};
ToastCorner menu_toast_corner(Screen screen, float width, float height, float s, float toast_w, float toast_h,
                              std::span<const MenuHitRegion> regions);

// The badge of an entry's heading: "Installed", "Starts at your next portal", "Coming soon" or none.
std::optional<std::string_view> changelog_badge(std::string_view version,
                                                const std::optional<std::string>& ready_version);

}  // namespace qlm::app

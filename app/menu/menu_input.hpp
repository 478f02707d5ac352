#pragma once
// The menu's answers to keys and clicks: the key tables (a pending confirmation first, then
// Escape, Enter, Tab and the text fields), hit testing against the last frame's regions, the
// effect of every MenuAction, click-to-caret and the legends thumb drag. Effects on the menu
// state happen at once; what needs the account service or the application is appended to
// `commands`, which the caller runs after the frame is drawn.

#include "gfx/ui.hpp"
#include "keys/clipboard.hpp"
#include "keys/key_index.hpp"
#include "menu/menu_state.hpp"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace qlm::app {

// The Tab order of a screen's text fields; empty for screens without fields.
std::span<const size_t> screen_fields(Screen screen);

// One key press for the menu: the physical key, the text it produced, and the modifiers.
void apply_menu_key(MenuState& menu, KeyIndex key, std::optional<std::string_view> text, bool ctrl, bool shift,
                    Clipboard& clipboard, std::vector<MenuCommand>& commands);

// A left-button press at window pixel (x, y): the last pushed region containing it acts. A hit
// on anything but a text field sets `clicked`.
void apply_menu_press(MenuState& menu, double x, double y, std::vector<MenuCommand>& commands);
// What a press at (x, y) would act on, for the double-click rule; none over no region.
std::optional<PressTarget> menu_press_target(const MenuState& menu, double x, double y);

// The effect of a region's action; (x, y) is the press that hit it.
void apply_menu_action(MenuState& menu, const MenuHitRegion& region, double x, double y,
                       std::vector<MenuCommand>& commands);

// The index of the caret slot nearest to x; the leftmost among equally near ones, 0 for none.
size_t nearest_caret_slot(std::span<const float> positions, float x);

// The legends thumb: follow the pointer's y while a drag is on (each frame, and once more on
// the release that ends it). A drag also ends when the list fits or the screen is not Legends.
void follow_legends_drag(MenuState& menu, double y);
void end_legends_drag(MenuState& menu, double y);

}  // namespace qlm::app

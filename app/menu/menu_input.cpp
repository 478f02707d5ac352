/*
 * Changes a MenuState in response to keys, presses and thumb drags, and appends MenuCommands for
 * work done elsewhere, without running them. Keys enter through apply_menu_key; presses enter
 * through apply_menu_press, which finds the topmost region and hands it to apply_menu_action. Both
 * paths share helpers such as confirm and go_back, so the Confirm button and Enter have one
 * effect. A thumb drag spans several calls: the press sets legends_grab and legends_dragging,
 * follow_legends_drag turns later pointer positions into rows, and end_legends_drag clears the
 * flag. Hit regions, field layouts and the scrollbar are read from the state, so they must be
 * filled in before a press can use them.
 */
#include "menu/menu_input.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace qlm::app {
namespace {

using Kind = MenuCommand::Kind;

// The entries index MenuState::fields and their order is the Tab order, which is why Register
// starts with the name (2) ahead of the email (0). The lists also gate typing: a focused field
// that is not in its screen's list receives no keys.
constexpr std::array<size_t, 2> kSignInFields{0, 1};
constexpr std::array<size_t, 4> kRegisterFields{2, 0, 1, 3};
constexpr std::array<size_t, 3> kAccountFields{1, 4, 5};

void queue(std::vector<MenuCommand>& commands, Kind kind) { commands.push_back(MenuCommand{.kind = kind}); }

void queue_legends(std::vector<MenuCommand>& commands, uint32_t span) {
  // The clamp keeps the lookup within the first four keys: a span of 7 reads entry 3.
  commands.push_back(MenuCommand{.kind = Kind::ShowLegends, .span_key = kLegendsSpanKeys[std::min(span, 3u)]});
}

// A screen the player moves to drops the notice, which speaks of the screen it was given on.
void show(MenuState& menu, Screen screen) {
  // The comparison has to come before menu.show changes the screen. Showing the current screen
  // again keeps the notice, so actions that must drop it in that case reset it themselves.
  if (menu.screen != screen) menu.notice.reset();
  menu.show(screen);
}

void go_back(MenuState& menu) {
  switch (menu.screen) {
    case Screen::ClassPage:
      show(menu, Screen::ChooseClass);
      break;
    case Screen::Memorial:
      // The graveyard flag is tested first, so it wins when both flags are set. With neither set,
      // the memorial leads back to the character list.
      show(menu, menu.memorial_from_graveyard ? Screen::Graveyard
                 : menu.memorial_from_legends ? Screen::Legends
                                              : Screen::CharSelect);
      break;
    default:
      show(menu, Screen::CharSelect);
  }
}

void confirm(MenuState& menu, std::vector<MenuCommand>& commands) {
  // Copied because the reset on the next line wipes the kind and its argument. Clearing first also
  // means that a second Confirm finds Kind::None and queues nothing.
  const PendingConfirm asked = menu.pending_confirm;
  menu.pending_confirm.reset();
  switch (asked.kind) {
    case PendingConfirm::Kind::DeleteChar:
      commands.push_back(MenuCommand{.kind = Kind::DeleteChar, .char_id = asked.char_id});
      break;
    case PendingConfirm::Kind::BuyCharSlot:
      queue(commands, Kind::BuyCharSlot);
      break;
    case PendingConfirm::Kind::BuySkin:
      commands.push_back(MenuCommand{.kind = Kind::BuySkin, .skin_type = asked.skin_type});
      break;
    case PendingConfirm::Kind::None:
      break;
  }
}

void escape(MenuState& menu) {
  switch (menu.screen) {
    case Screen::SignIn:
    case Screen::Register:
    case Screen::CharSelect:
      menu.notice.reset();
      show(menu, Screen::MainMenu);
      break;
    case Screen::ClassPage:
      show(menu, Screen::ChooseClass);
      break;
    case Screen::Memorial:
      go_back(menu);
      break;
    case Screen::ChooseClass:
    case Screen::Legends:
    case Screen::Graveyard:
    case Screen::Account:
    case Screen::Servers:
      show(menu, Screen::CharSelect);
      break;
    // The main menu has nowhere further back to go, and Busy cannot be left with Escape.
    case Screen::MainMenu:
    case Screen::Busy:
      break;
  }
}

// The three forms queue the same command as their submit buttons and stay on their screen; the
// field contents are not checked here.
void enter(MenuState& menu, std::vector<MenuCommand>& commands) {
  switch (menu.screen) {
    case Screen::SignIn:
      queue(commands, Kind::LogIn);
      break;
    case Screen::Register:
      queue(commands, Kind::Register);
      break;
    case Screen::Account:
      queue(commands, Kind::ChangePassword);
      break;
    case Screen::Memorial:
      go_back(menu);
      break;
    default:
      break;
  }
}

// Copy and cut: passwords never leave their field.
bool copies_or_cuts(KeyIndex key, bool ctrl, bool shift) {
  // Ctrl combinations count with or without Shift, while Delete needs Shift without Ctrl. Plain
  // Delete and Shift+Insert give false and so still reach the editor.
  return (ctrl && (key == key::KeyC || key == key::KeyX || key == key::Insert)) ||
         (shift && !ctrl && key == key::Delete);
}

// Gives 0 both without a character list and with an empty one, so callers must rule out 0 before
// using it as a divisor.
size_t server_count(const MenuState& menu) { return menu.char_list ? menu.char_list->servers.size() : 0; }

struct Thumb {
  float top, height;
};
std::optional<Thumb> legends_thumb(const MenuState& menu) {
  const auto& bar = menu.legends_scrollbar;
  // Besides hiding the thumb when the list fits, this keeps the divisor rows - visible below above
  // zero.
  if (!bar || bar->rows <= bar->visible) return std::nullopt;
  // The thumb takes the visible share of the track, and its top moves over what is left. For a
  // track at y 100, 200 high, with 10 of 30 rows visible, the height is 66.67; at scroll 10 the
  // top is 100 + 10 * 133.33 / 20 = 166.67.
  const float height = bar->h * static_cast<float>(bar->visible) / static_cast<float>(bar->rows);
  const float top = bar->y + static_cast<float>(menu.legends_scroll) * (bar->h - height) /
                                 static_cast<float>(bar->rows - bar->visible);
  return Thumb{top, height};
}

// Needs legends_scrollbar to be set; callers get that by obtaining the thumb from legends_thumb
// first.
void place_legends_scroll(MenuState& menu, const Thumb& thumb, float y) {
  const LegendsScrollbar& bar = *menu.legends_scrollbar;
  // Subtracting the grab offset keeps the grabbed point of the thumb under the pointer. The lower
  // bound of 1 avoids a division by zero when the thumb fills the track, and the clamp holds the
  // list at its ends. With the track above, y 160 and a grab of 20 give 40 / 133.33 = 0.3, which
  // is row 6 of 20.
  const float t = std::clamp((y - menu.legends_grab - bar.y) / std::max(bar.h - thumb.height, 1.0f), 0.0f, 1.0f);
  menu.legends_scroll = static_cast<uint32_t>(std::round(t * static_cast<float>(bar.rows - bar.visible)));
}

void grab_legends_thumb(MenuState& menu, float y) {
  const auto thumb = legends_thumb(menu);
  if (!thumb) return;
  const bool on_thumb = thumb->top <= y && y < thumb->top + thumb->height;
  // Set before place_legends_scroll, which reads it. A press on the thumb leaves the list where it
  // was; a press elsewhere on the track brings the thumb's middle to the pointer, as far as the
  // track allows.
  menu.legends_grab = on_thumb ? y - thumb->top : thumb->height / 2;
  menu.legends_dragging = true;
  place_legends_scroll(menu, *thumb, y);
}

void focus_field(MenuState& menu, size_t field, float x) {
  // The index comes from a region's 64-bit argument, so it is checked before it is used on the
  // fields array.
  if (field >= MenuState::kFieldCount) return;
  menu.focused_field = field;
  const auto layout = std::find_if(menu.field_layouts.begin(), menu.field_layouts.end(),
                                   [&](const FieldGlyphLayout& l) { return l.field == field; });
  if (layout == menu.field_layouts.end()) return;
  TextEdit& editor = menu.fields[field];
  // Slots count from the first character shown, so the scrolled-off part is added back. With first
  // 5, positions 0, 8, 16 and x 13, slot 2 is nearest and the caret goes to 7. Dropping the anchor
  // then clears any selection.
  editor.caret = static_cast<size_t>(layout->first) + nearest_caret_slot(layout->positions, x);
  editor.anchor.reset();
}

}  // namespace

// The spans point at namespace-scope constants, so they stay valid after the call.
std::span<const size_t> screen_fields(Screen screen) {
  switch (screen) {
    case Screen::SignIn:
      return kSignInFields;
    case Screen::Register:
      return kRegisterFields;
    case Screen::Account:
      return kAccountFields;
    default:
      return {};
  }
}

size_t nearest_caret_slot(std::span<const float> positions, float x) {
  size_t best = 0;
  for (size_t k = 1; k < positions.size(); ++k) {
    // The strict comparison keeps the earlier slot on a tie. Starting at 1 means an empty span is
    // not read and gives 0.
    if (std::abs(positions[k] - x) < std::abs(positions[best] - x)) best = k;
  }
  return best;
}

void apply_menu_key(MenuState& menu, KeyIndex key, std::optional<std::string_view> text, bool ctrl, bool shift,
                    Clipboard& clipboard, std::vector<MenuCommand>& commands) {
  const bool is_enter = key == key::Enter || key == key::NumpadEnter;
  // The return swallows each key while a question is open, so typing or Tab cannot change the
  // screen behind it.
  if (menu.pending_confirm) {
    if (is_enter) confirm(menu, commands);
    if (key == key::Escape) menu.pending_confirm.reset();
    return;
  }
  if (key == key::Escape) return escape(menu);
  if (is_enter) return enter(menu, commands);

  const std::span<const size_t> order = screen_fields(menu.screen);
  if (key == key::Tab) {
    if (order.empty()) return;
    const auto at = std::find(order.begin(), order.end(), menu.focused_field);
    // A focus outside the list counts as the first entry, so Tab then goes to the second.
    const size_t index = at == order.end() ? 0 : static_cast<size_t>(at - order.begin());
    // Going back adds size - 1 instead of subtracting 1, which would wrap below zero: with 4
    // fields, index 0 goes to (0 + 3) % 4 = 3.
    menu.focused_field = order[(index + (shift ? order.size() - 1 : 1)) % order.size()];
    return;
  }
  // Must run before handle_key, which would otherwise carry out the copy or cut on a masked field.
  if (copies_or_cuts(key, ctrl, shift) && is_masked_field(menu.focused_field)) return;
  if (std::find(order.begin(), order.end(), menu.focused_field) == order.end()) return;
  menu.fields[menu.focused_field].handle_key(key, text, ctrl, shift, clipboard);
}

namespace {

// The last pushed region containing (x, y): the topmost one.
std::optional<MenuHitRegion> menu_region_at(const MenuState& menu, double x, double y) {
  const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
  for (auto region = menu.hit_regions.rbegin(); region != menu.hit_regions.rend(); ++region)
    if (region->contains(fx, fy)) return *region;
  return std::nullopt;
}

// Pressed again at once, these do again what the first press did and nothing more.
bool menu_action_repeats(MenuAction action) {
  switch (action) {
    case MenuAction::FocusField:
    case MenuAction::ToggleRememberMe:
    case MenuAction::PickSkin:
    case MenuAction::PickLegendsSpan:
    case MenuAction::GrabLegendsScrollbar:
    case MenuAction::PreviousServer:
    case MenuAction::NextServer:
      return true;
    // An action missing from the list above counts as not repeating, so a new MenuAction gets that
    // answer until it is added.
    default:
      return false;
  }
}

}  // namespace

void apply_menu_press(MenuState& menu, double x, double y, std::vector<MenuCommand>& commands) {
  // A copy: the action may change the list.
  const std::optional<MenuHitRegion> hit = menu_region_at(menu, x, y);
  if (!hit) return;
  // Set before the action runs, because GrabLegendsScrollbar takes it back.
  if (hit->action != MenuAction::FocusField) menu.clicked = true;
  apply_menu_action(menu, *hit, x, y, commands);
}

std::optional<PressTarget> menu_press_target(const MenuState& menu, double x, double y) {
  const std::optional<MenuHitRegion> hit = menu_region_at(menu, x, y);
  if (!hit) return std::nullopt;
  // Folds the three arguments into one number so that regions sharing an action can be told apart:
  // arg_u32 lands in the top 32 bits and arg_u16 in bits 16 to 31, so 0x0C01 alone becomes
  // 0x0C010000.
  const uint64_t argument = hit->arg_u64 ^ (uint64_t{hit->arg_u32} << 32) ^ (uint64_t{hit->arg_u16} << 16);
  return PressTarget{PressTarget::Screen::Menu, static_cast<uint16_t>(hit->action), argument,
                     menu_action_repeats(hit->action)};
}

void apply_menu_action(MenuState& menu, const MenuHitRegion& region, double x, double y,
                       std::vector<MenuCommand>& commands) {
  // The cast restores a signed id, so 0xFFFFFFFF becomes -1. OpenLegendsMemorial does not use this
  // value: there arg_u32 holds the account id.
  const auto char_id = static_cast<int32_t>(region.arg_u32);
  switch (region.action) {
    case MenuAction::FocusField:
      focus_field(menu, static_cast<size_t>(region.arg_u64), static_cast<float>(x));
      break;
    case MenuAction::SubmitSignIn:
      queue(commands, Kind::LogIn);
      break;
    case MenuAction::OpenRegister:
      menu.notice.reset();
      show(menu, Screen::Register);
      menu.focused_field = MenuState::kName;
      break;
    case MenuAction::SubmitRegister:
      queue(commands, Kind::Register);
      break;
    case MenuAction::OpenSignIn:
      menu.notice.reset();
      show(menu, Screen::SignIn);
      menu.focused_field = menu.fields[MenuState::kEmail].text.empty() ? MenuState::kEmail : MenuState::kPassword;
      break;
    case MenuAction::ToggleRememberMe:
      menu.remember_me = !menu.remember_me;
      break;
    case MenuAction::PickChar:
      commands.push_back(MenuCommand{.kind = Kind::PlayChar, .char_id = char_id});
      break;
    case MenuAction::AskDeleteChar:
      menu.pending_confirm = PendingConfirm::delete_char(char_id);
      break;
    case MenuAction::Confirm:
      confirm(menu, commands);
      break;
    case MenuAction::Cancel:
      menu.pending_confirm.reset();
      break;
    case MenuAction::OpenChooseClass:
      show(menu, Screen::ChooseClass);
      break;
    case MenuAction::OpenClassPage:
      // Skin 0 needs no purchase. Without this reset, a skin picked on an earlier class page would
      // go into CreateChar for the new class.
      menu.skin_type = 0;
      menu.class_type = region.arg_u16;
      show(menu, Screen::ClassPage);
      break;
    case MenuAction::PickSkin: {
      const uint16_t skin = region.arg_u16;
      // Without a character list nothing counts as owned, so any skin other than 0 leads to the
      // purchase question and the current choice stays.
      const bool owned = menu.char_list && std::find(menu.char_list->owned_skins.begin(),
                                                     menu.char_list->owned_skins.end(),
                                                     skin) != menu.char_list->owned_skins.end();
      if (skin == 0 || owned)
        menu.skin_type = skin;
      else
        menu.pending_confirm = PendingConfirm::buy_skin(skin);
      break;
    }
    case MenuAction::SubmitCreateChar:
      if (menu.screen == Screen::ClassPage) {
        commands.push_back(
            MenuCommand{.kind = Kind::CreateChar, .class_type = menu.class_type, .skin_type = menu.skin_type});
      }
      break;
    case MenuAction::AskBuyCharSlot:
      menu.pending_confirm = PendingConfirm::buy_char_slot();
      break;
    case MenuAction::OpenLegends:
      menu.legends_scroll = 0;
      menu.legends_error.reset();
      show(menu, Screen::Legends);
      queue_legends(commands, menu.legends_span);
      break;
    case MenuAction::OpenGraveyard:
      show(menu, Screen::Graveyard);
      break;
    case MenuAction::OpenOwnMemorial:
      commands.push_back(MenuCommand{.kind = Kind::OwnMemorial, .char_id = char_id});
      break;
    case MenuAction::OpenAccount:
      menu.notice.reset();
      show(menu, Screen::Account);
      // The sign-in form shares the password field, so its text would otherwise reappear here.
      for (size_t field : {MenuState::kPassword, MenuState::kNewPassword, MenuState::kConfirmNewPassword}) {
        menu.set_field(field, "");
      }
      menu.focused_field = MenuState::kPassword;
      break;
    case MenuAction::PickLegendsSpan:
      // The minimum is taken in 64 bits before narrowing: 4294967297 gives 3, whereas narrowing
      // first would give 1.
      menu.legends_span = static_cast<uint32_t>(std::min<uint64_t>(region.arg_u64, 3));
      // The loaded rows belong to the previous span, so they go before the new one is requested.
      menu.fame_list.reset();
      menu.recent_deaths.reset();
      menu.legends_error.reset();
      menu.legends_scroll = 0;
      queue_legends(commands, menu.legends_span);
      break;
    case MenuAction::GrabLegendsScrollbar:
      grab_legends_thumb(menu, static_cast<float>(y));
      menu.clicked = false;
      break;
    case MenuAction::OpenLegendsMemorial:
      commands.push_back(MenuCommand{.kind = Kind::LegendsMemorial,
                                     .char_id = static_cast<int32_t>(static_cast<uint32_t>(region.arg_u64)),
                                     .account_id = static_cast<int32_t>(region.arg_u32)});
      break;
    case MenuAction::SubmitChangePassword:
      queue(commands, Kind::ChangePassword);
      break;
    case MenuAction::Back:
      go_back(menu);
      break;
    case MenuAction::PreviousServer:
      // Adding n first keeps the unsigned value from wrapping: with 3 servers, 0 goes to (3 + 0 -
      // 1) % 3 = 2. The condition also skips the modulo when there are no servers.
      if (const size_t n = server_count(menu)) menu.chosen_server = (n + menu.chosen_server - 1) % n;
      break;
    case MenuAction::NextServer:
      if (const size_t n = server_count(menu)) menu.chosen_server = (menu.chosen_server + 1) % n;
      break;
    case MenuAction::OpenServers:
      show(menu, Screen::Servers);
      break;
    case MenuAction::ChooseServer:
      // Limits the choice to the last server; the inner maximum makes that limit 0, not a wrapped
      // huge number, when there are none.
      menu.chosen_server =
          static_cast<size_t>(std::min<uint64_t>(region.arg_u64, std::max<size_t>(server_count(menu), 1) - 1));
      show(menu, Screen::CharSelect);
      break;
    case MenuAction::SubmitLogOut:
      queue(commands, Kind::LogOut);
      break;
    case MenuAction::ShowChangelog:
      queue(commands, Kind::OpenChangelog);
      break;
    case MenuAction::Play:
      menu.notice.reset();
      if (menu.char_list)
        show(menu, Screen::CharSelect);
      else
        queue(commands, Kind::PlayAsGuest);
      break;
    case MenuAction::OpenMainMenu:
      menu.notice.reset();
      show(menu, Screen::MainMenu);
      break;
    case MenuAction::ShowOptions:
      queue(commands, Kind::OpenOptions);
      break;
    case MenuAction::QuitGame:
      queue(commands, Kind::Quit);
      break;
  }
}

void follow_legends_drag(MenuState& menu, double y) {
  if (!menu.legends_dragging) return;
  const auto thumb = legends_thumb(menu);
  if (!thumb || menu.screen != Screen::Legends) {
    menu.legends_dragging = false;
    return;
  }
  place_legends_scroll(menu, *thumb, static_cast<float>(y));
}

void end_legends_drag(MenuState& menu, double y) {
  // Must come before the flag is cleared, since follow_legends_drag does nothing without it and
  // the release position would be lost.
  follow_legends_drag(menu, y);
  menu.legends_dragging = false;
}

}  // namespace qlm::app

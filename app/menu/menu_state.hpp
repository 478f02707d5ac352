#pragma once
// Everything the pre-game menu knows between frames: the screen shown, the six text fields, what
// the account service last told it, the notice, the pending confirmation, and what the last
// drawing left behind (hit regions, caret maps, the backdrop). One lives inside App for the whole
// run. Drawing is immediate-mode: each frame's drawing rebuilds the regions, and the next frame's
// clicks are tested against them.

#include "keys/text_edit.hpp"
#include "menu/sky.hpp"
#include "net/account_replies.hpp"
#include "net/fame_replies.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qlm::app {

struct UiCtx;

enum class Screen : uint16_t {
  MainMenu = 0,
  SignIn = 1,
  Register = 2,
  Busy = 3,  // spinner and busy_text
  CharSelect = 4,
  ChooseClass = 5,
  ClassPage = 6,  // one class with its skins
  Legends = 7,
  Graveyard = 8,
  Account = 9,    // change password
  Memorial = 10,  // a dead character's fame
  Servers = 11,
};

// The question the confirmation dialog asks; kind None while no dialog is shown.
struct PendingConfirm {
  enum class Kind : uint16_t { DeleteChar = 0, BuyCharSlot = 1, BuySkin = 2, None = 3 };
  Kind kind = Kind::None;
  int32_t char_id = 0;     // DeleteChar
  uint16_t skin_type = 0;  // BuySkin

  static PendingConfirm delete_char(int32_t id) { return {Kind::DeleteChar, id, 0}; }
  static PendingConfirm buy_char_slot() { return {Kind::BuyCharSlot, 0, 0}; }
  static PendingConfirm buy_skin(uint16_t skin) { return {Kind::BuySkin, 0, skin}; }

  explicit operator bool() const { return kind != Kind::None; }
  void reset() { *this = PendingConfirm{}; }
  bool operator==(const PendingConfirm&) const = default;
};

enum class MenuAction : uint16_t {
  FocusField = 0,  // arg_u64: field index
  SubmitSignIn = 1,
  OpenRegister = 2,
  SubmitRegister = 3,
  OpenSignIn = 4,
  ToggleRememberMe = 5,
  PickChar = 6,       // arg_u32: character id
  AskDeleteChar = 7,  // arg_u32: character id
  Confirm = 8,
  Cancel = 9,
  OpenChooseClass = 10,
  OpenClassPage = 11,  // arg_u16: class type
  PickSkin = 12,       // arg_u16: skin type
  SubmitCreateChar = 13,
  AskBuyCharSlot = 14,
  OpenLegends = 15,
  OpenGraveyard = 16,
  OpenOwnMemorial = 17,  // arg_u32: character id
  OpenAccount = 18,
  PickLegendsSpan = 19,  // arg_u64: span 0..3
  GrabLegendsScrollbar = 20,
  OpenLegendsMemorial = 21,  // arg_u32: account id; arg_u64: character id in its low 32 bits
  SubmitChangePassword = 22,
  Back = 23,
  PreviousServer = 24,
  NextServer = 25,
  OpenServers = 26,
  ChooseServer = 27,  // arg_u64: server index
  SubmitLogOut = 28,
  ShowChangelog = 29,
  Play = 30,
  OpenMainMenu = 31,
  ShowOptions = 32,
  QuitGame = 33,
};

// One clickable rectangle of the last drawn frame, in window pixels.
struct MenuHitRegion {
  MenuAction action = MenuAction::FocusField;
  uint16_t arg_u16 = 0;
  uint32_t arg_u32 = 0;
  uint64_t arg_u64 = 0;
  float x = 0, y = 0, w = 0, h = 0;

  bool contains(float px, float py) const { return x <= px && px < x + w && y <= py && py < y + h; }
};

// What the menu asks of the account flows and the application; run after the frame is drawn.
struct MenuCommand {
  enum class Kind : uint8_t {
    LogIn = 0,
    Register = 1,
    PlayChar = 2,    // char_id
    CreateChar = 3,  // class_type, skin_type
    DeleteChar = 4,  // char_id
    LogOut = 5,
    BuyCharSlot = 6,
    BuySkin = 7,  // skin_type
    ChangePassword = 8,
    ShowLegends = 9,      // span_key
    OwnMemorial = 10,     // char_id
    LegendsMemorial = 11,  // account_id, char_id
    OpenChangelog = 12,
    OpenOptions = 13,
    PlayAsGuest = 14,
    Quit = 15,
  };
  Kind kind = Kind::LogIn;
  int32_t char_id = 0;
  int32_t account_id = 0;
  uint16_t class_type = 0;
  uint16_t skin_type = 0;
  std::string span_key{};  // "week", "month", "all" or "recent"
  bool operator==(const MenuCommand&) const = default;
};

// The account changes sent and not answered yet, as the screens show them: their buttons say so
// and do not send them again.
struct ChangesInFlight {
  bool password = false;
  bool char_slot = false;
  std::vector<uint16_t> skins;
  std::vector<int32_t> deleted_chars;

  bool buying_skin(uint16_t type) const;
  bool deleting(int32_t char_id) const;
};

// The caret slots of one text field as drawn: entry k is the x of the slot before character
// first + k; one more entry than characters shown.
struct FieldGlyphLayout {
  uint64_t field = 0;
  uint64_t first = 0;
  std::vector<float> positions;
};

// The legends list's scrollbar track as last drawn.
struct LegendsScrollbar {
  float x = 0, y = 0, w = 0, h = 0;
  uint64_t rows = 0;
  uint64_t visible = 0;
};

// The request word of each legends span.
inline constexpr std::array<const char*, 4> kLegendsSpanKeys{"week", "month", "all", "recent"};

// The notice box's lines as last drawn and what they were made from.
struct NoticeLines {
  std::string text;
  float size = 0, room = 0;
  bool made = false;
  std::vector<std::string> lines;
  std::vector<float> widths;
};

// How a character looks: its skin (an object type, 0 for its class's own look) and its two dyes.
struct CharacterLook {
  int32_t texture = 0;
  int32_t tex1 = 0;
  int32_t tex2 = 0;
  bool operator==(const CharacterLook&) const = default;
};

struct MenuState {
  static constexpr size_t kFieldCount = 6;
  static constexpr size_t kFieldLimit = 128;
  // Field indices.
  static constexpr size_t kEmail = 0, kPassword = 1, kName = 2, kConfirmPassword = 3, kNewPassword = 4,
                          kConfirmNewPassword = 5;

  std::array<TextEdit, kFieldCount> fields;
  Screen screen = Screen::MainMenu;
  size_t focused_field = 0;
  std::optional<std::string> notice;
  bool notice_is_error = false;
  NoticeLines notice_lines;  // wrapped again only when the notice or the box changes
  std::string busy_text;
  std::optional<net::CharListReply> char_list;  // present: signed in
  size_t chosen_server = 0;
  bool guest = false;
  bool signing_in = false;
  bool remember_me = true;
  PendingConfirm pending_confirm;
  uint16_t class_type = 0;
  uint16_t skin_type = 0;  // 0: the class's own look
  uint32_t char_scroll = 0;
  uint32_t legends_span = 0;
  uint32_t legends_scroll = 0;
  std::optional<LegendsScrollbar> legends_scrollbar;
  bool legends_dragging = false;
  float legends_grab = 0;
  std::optional<std::vector<net::FameListEntry>> fame_list;
  std::optional<std::vector<net::RecentDeath>> recent_deaths;
  // When the legends list's spinner was first drawn; it keeps its own time.
  std::optional<std::chrono::steady_clock::time_point> legends_spinner_start;
  // Why the last legends list could not be loaded; the panel says so and offers a retry.
  std::optional<std::string> legends_error;
  std::optional<net::CharFameReply> memorial;
  // How the memorial's character looked, found where it was opened from: the fame reply names
  // only the class.
  CharacterLook memorial_look;
  bool memorial_from_graveyard = false;
  bool memorial_from_legends = false;
  ChangesInFlight in_flight;  // refreshed by the frame driver before each drawing
  bool clicked = false;  // a click hit a region other than a text field; the audio step clears it
  std::vector<MenuHitRegion> hit_regions;
  std::vector<FieldGlyphLayout> field_layouts;
  std::string server_label;
  std::string version_label;
  Sky sky;

  // Replaces one field's editor by a fresh one holding `text`: caret at its end, no selection,
  // no history, limit 128. Indices beyond the six fields are ignored.
  void set_field(size_t index, std::string text);

  // Goes to `to`; every screen change also drops a pending confirmation.
  void show(Screen to);

  // Draws the whole menu for a window of width × height pixels and rebuilds hit_regions and
  // field_layouts; `now` is the frame clock in milliseconds.
  void draw(UiCtx& ui, float width, float height, double pointer_x, double pointer_y, uint32_t now);
};

// The look of the character `char_id` of account `account_id` as the menus know it: from the
// account's own character list, else from the legends' rows; the class's own look when unknown.
CharacterLook character_look(const MenuState& menu, int32_t account_id, int32_t char_id);

// Password fields: drawn as dots, never copied or cut.
constexpr bool is_masked_field(size_t index) { return index == 1 || index == 3 || index == 4 || index == 5; }

}  // namespace qlm::app

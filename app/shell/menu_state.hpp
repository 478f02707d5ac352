#pragma once
// The pre-game menu's state as far as the shell reads and writes it, and the menus' pending
// account-service request. The screens themselves fill this record in.

#include "menu/text_edit.hpp"
#include "net/account_replies.hpp"
#include "net/reply_slot.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qlm::app {

enum class Screen : uint8_t { MainMenu = 0, SignIn = 1, Busy = 3, CharSelect = 4, Legends = 7 };

// A question the menu waits on the player to confirm (the menus give it its content).
struct PendingConfirm {};

struct MenuState {
  static constexpr size_t kFieldCount = 6;  // 0 email, 1 password
  static constexpr size_t kFieldLimit = 128;

  Screen screen = Screen::MainMenu;
  std::array<TextEdit, kFieldCount> fields;
  size_t focused_field = 0;
  bool remember_me = true;
  std::optional<std::string> notice;
  bool notice_is_error = false;
  std::optional<PendingConfirm> pending_confirm;
  uint32_t char_scroll = 0;     // first visible row of the character list
  uint32_t legends_scroll = 0;  // first visible row of the legends list
  std::string busy_text;
  bool signing_in = false;
  std::string server_line;
  std::optional<net::CharListReply> char_list;
  size_t chosen_server = 0;
  bool memorial_from_graveyard = false;
  bool memorial_from_legends = false;
  bool is_guest = false;  // a copy of the guest flag for drawing

  // Replaces a field by an editor holding `text` (caret at its end, limit 128, no history).
  void set_field(size_t index, std::string text);
};

struct AccountRequest {
  enum class Kind : uint8_t { CharList = 0, CharFame = 8 };
  Kind kind = Kind::CharList;
  bool auto_play = false;  // CharList: enter the world with the first living character
  std::shared_ptr<net::ReplySlot> reply;
};

}  // namespace qlm::app

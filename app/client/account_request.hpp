#pragma once
// The menus' one pending account-service request: what was asked, and the slot its worker fills.
// Replacing it drops the older slot, whose answer is then never looked at, unless the request
// changes the account: the service may have made that change, so its answer is still settled.

#include "net/reply_slot.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace qlm::app {

struct AccountRequest {
  enum class Kind : uint8_t {
    CharList = 0,
    Register = 1,
    DeleteChar = 2,
    BuyCharSlot = 3,
    BuySkin = 4,
    ChangePassword = 5,
    FameList = 6,
    RecentDeaths = 7,
    CharFame = 8,
    Guest = 9,
  };
  Kind kind = Kind::CharList;
  bool auto_play = false;    // CharList: enter the world with the first living character
  uint16_t skin_type = 0;    // BuySkin: the skin bought
  int32_t char_id = 0;       // DeleteChar: the character deleted
  std::string new_password;  // ChangePassword: kept for the saved sign-in; never logged
  // CharList from the sign-in form while another account is in use (a guest's): that account's
  // name and password and whether it is a guest, to be in use again when this sign-in fails.
  std::optional<std::pair<std::string, std::string>> account_before;
  bool account_before_guest = false;
  std::shared_ptr<net::ReplySlot> reply;
};

// Whether a request of this kind changes the account (makes it, upgrades it, deletes, buys,
// changes the password), so that sending it twice would do it twice.
constexpr bool changes_account(AccountRequest::Kind kind) {
  using Kind = AccountRequest::Kind;
  return kind == Kind::Register || kind == Kind::DeleteChar || kind == Kind::BuyCharSlot ||
         kind == Kind::BuySkin || kind == Kind::ChangePassword || kind == Kind::Guest;
}

}  // namespace qlm::app
